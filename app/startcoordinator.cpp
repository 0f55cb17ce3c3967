/*
 * Runs the start as a chain of callbacks: start(), initializationDidFinish(), continueStart(),
 * finishStart(). Each stage sets its own flag before it does anything else, so a `done` called
 * twice, or called while the stage is still running, changes nothing. A step that is unset or has
 * nothing to show is passed over and the chain goes on at once.
 */
#include "startcoordinator.h"

#include <platform/userdefaults.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

bool hasPendingUpdates(
    const ExternalDataUpdates &updates, const platform::UserDefaults &defaults,
    const std::function<bool(ExternalData, const ExternalDataUpdates::Update &)> &needsUpdate)
{
    for (const ExternalData kind : allExternalData) {
        // A switched-off set counts as pending: the update window then runs and leaves it out.
        if (defaults.value<bool>(downloadSwitchKey(kind)) == false)
            return true;
        // A set missing from the server's list is pending too, so false needs every set switched
        // on, listed and up to date.
        const auto entry = updates.map.find(kind);
        if (entry == updates.map.end())
            return true;
        if (needsUpdate(kind, entry->second))
            return true;
    }
    return false;
}

StartCoordinator::StartCoordinator(Steps steps, platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_steps(std::move(steps))
    , m_defaults(defaults)
{}

void StartCoordinator::start()
{
    if (m_started)
        return;
    m_started = true;
    m_steps.initialize([this](InitializationData data) { initializationDidFinish(data); });
}

void StartCoordinator::initializationDidFinish(const InitializationData &data)
{
    if (m_initialized)
        return;
    m_initialized = true;
    // The callback holds its own copy of the data, since it may run long after this call and its
    // reference have ended.
    const bool shown =
        m_steps.versionUpdate && m_steps.versionUpdate(data, [this, data] { continueStart(data); });
    if (!shown)
        continueStart(data);
}

void StartCoordinator::continueStart(const InitializationData &data)
{
    if (m_continued)
        return;
    m_continued = true;
    if (data.updates && m_steps.masterDataUpdate)
        m_steps.masterDataUpdate(*data.updates, [this] { finishStart(); });
    else
        finishStart();
}

void StartCoordinator::finishStart()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_delegate)
        m_delegate->startDidFinish();
    // A setting never stored counts as on; only a stored false keeps the phone server from
    // starting.
    const auto phonlinkEnabled = m_defaults.value<bool>(u"phonlinkEnabled"_s);
    if (phonlinkEnabled.value_or(true) && m_delegate)
        m_delegate->startPhoneServer();
    const auto scanner = m_defaults.value<QString>(u"QZ_scanner.bundle_path"_s);
    if (scanner && !scanner->isEmpty()) {
        if (m_steps.launchScanner)
            m_scannerProcessId = m_steps.launchScanner(*scanner);
        // The path is stored whether or not the launch gave a process id.
        m_defaults.setValue(u"QZ_old_scanner.bundle_path"_s, *scanner);
    }
}

} // namespace tarnwick
