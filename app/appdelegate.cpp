#include "appdelegate.h"

#include "version.h"

#include <platform/userdefaults.h>

#include <QUrl>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace tarnwick {

AppDelegate::AppDelegate(platform::UserDefaults &defaults, Services services,
                         StartCoordinator::Steps steps, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_services(std::move(services))
    , m_startCoordinator(std::make_unique<StartCoordinator>(std::move(steps), defaults))
{}

AppDelegate::~AppDelegate() = default;

QString AppDelegate::phonlinkIdentifier(platform::UserDefaults &defaults)
{
    QString identifier = defaults.value<QString>(u"phonlink.identifier"_s).value_or(QString());
    if (identifier.isEmpty())
        identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    defaults.setValue(u"phonlink.identifier"_s, identifier);
    return identifier;
}

void AppDelegate::willFinishLaunching()
{
    m_defaults.remove(u"preferences.general.dialog_shown"_s);
    if (m_defaults.value<bool>(u"display_welcome_page"_s).value_or(true))
        m_defaults.remove(u"documents.last_opened_url"_s);
}

void AppDelegate::didFinishLaunching()
{
    m_startCoordinator->setDelegate(this);
    m_startCoordinator->start();
}

void AppDelegate::openFiles(const QStringList &paths)
{
    m_filenames = paths;
    if (!m_isOpened)
        return;
    for (const QString &path : paths)
        m_services.openDocument(path);
}

void AppDelegate::startDidFinish()
{
    if (m_isOpened)
        return;
    m_isOpened = true;
    if (!m_filenames.isEmpty()) {
        for (const QString &path : std::as_const(m_filenames))
            m_services.openDocument(path);
    } else if (const auto last = m_defaults.value<QUrl>(u"documents.last_opened_url"_s);
               last && last->isLocalFile()) {
        if (!m_services.hasOpenDocument())
            m_services.openDocument(last->toLocalFile());
    } else {
        m_services.showWelcomeWindow();
    }
    if (hasVersionInfo() && isVersionInfoDue() && m_services.showVersionInfo)
        m_services.showVersionInfo();
    m_defaults.setValue(u"version_info.last_version"_s, appVersion());
}

void AppDelegate::startPhoneServer()
{
    if (m_services.startPhoneServer)
        m_services.startPhoneServer();
}

void AppDelegate::willTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    if (m_services.stopPhoneServer)
        m_services.stopPhoneServer();
    // Only the process this start launched; a path that matches other programs ends none of them.
    if (const auto processId = m_startCoordinator->scannerProcessId();
        processId && m_services.endScanner)
        m_services.endScanner(*processId);
}

} // namespace tarnwick
