#include "initializationviewcontroller.h"

#include <masterdata/version.h>

#include <masterdata/downloader.h>
#include <masterdata/externaldatahelper.h>
#include <masterdata/externaldataupdates.h>
#include <masterdata/masterdatastore.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/masterdatacontext.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

InitializationViewController::InitializationViewController(ExternalDataHelper &helper,
                                                           platform::UserDefaults &defaults,
                                                           QWidget *parent)
    : UpdatesBaseViewController(parent)
    , m_helper(helper)
    , m_defaults(defaults)
    , m_versionCheck([](const auto &answer) { answer(std::nullopt); })
{
    setHelper(&helper);
    setWindowTitle(LocalizedStrings::lookup(u"general.app_name"_s));
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(LocalizedStrings::lookup(u"general.app_name"_s), this);
    auto *version =
        new QLabel(LocalizedStrings::formatValue(u"welcome.version"_s, appVersion()), this);
    m_state = new QLabel(LocalizedStrings::lookup(u"welcome.updates.initializing"_s), this);
    m_state->setWordWrap(true);
    for (QLabel *label : {name, version, m_state}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    // Always there: a server that keeps the start waiting is never the user's problem.
    m_continue =
        new QPushButton(LocalizedStrings::lookup(u"welcome.updates.continue_without"_s), this);
    layout->addWidget(m_continue, 0, Qt::AlignCenter);
    connect(m_continue, &QPushButton::clicked, this, [this] { continueWithoutUpdating(); });
    m_limit.setSingleShot(true);
    connect(&m_limit, &platform::Timer::timeout, this, [this] {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_limit.interval());
        giveUp(LocalizedStrings::formatValue(u"welcome.updates.server_silent"_s,
                                             QLocale().toString(qlonglong(seconds.count()))));
    });
}

std::chrono::milliseconds
InitializationViewController::checksTimeout(const platform::UserDefaults &defaults)
{
    const auto seconds = defaults.value<qint64>(u"masterdata.start_timeout"_s);
    if (seconds && *seconds > 0)
        return std::chrono::seconds(*seconds);
    return defaultChecksTimeout;
}

QUrl InitializationViewController::serverAddress(const platform::UserDefaults &defaults)
{
    return configuredMasterDataAddress(defaults);
}

void InitializationViewController::run(Done done)
{
    m_done = std::move(done);
    m_limit.start(checksTimeout(m_defaults));
    const QPointer<InitializationViewController> self(this);
    m_versionCheck([self](std::optional<AppcastItem> item) {
        // An answer after the start went on without it is dropped: the next start asks again.
        if (!self || self->m_gaveUp || self->m_loadingStore)
            return;
        self->m_data.appUpdateItem = std::move(item);
        self->loadStore();
    });
}

void InitializationViewController::loadStore()
{
    m_loadingStore = true;
    const QPointer<InitializationViewController> self(this);
    m_helper.loadContainer([self](std::optional<platform::Error> error) {
        if (!self)
            return;
        if (error) {
            // Without its store the program cannot check a single account: say so and end.
            self->m_limit.stop();
            self->presentMasterDataError(*error);
            return;
        }
        if (const auto store = self->m_helper.masterDataStore())
            setMasterDataViewContext(&store->viewContext());
        self->m_storeLoaded = true;
        if (self->m_gaveUp)
            self->checkMasterData();
        else
            self->checkMasterDataUpdates();
    });
}

void InitializationViewController::checkMasterDataUpdates()
{
    const QPointer<InitializationViewController> self(this);
    const std::vector<ExternalData> kinds(allExternalData.begin(), allExternalData.end());
    ExternalDataUpdates::fetch(kinds, *m_helper.downloader(), serverAddress(m_defaults),
                               [self](platform::Result<ExternalDataUpdates> list) {
                                   QMetaObject::invokeMethod(
                                       QCoreApplication::instance(),
                                       [self, list = std::move(list)] {
                                           if (!self || self->m_gaveUp)
                                               return;
                                           if (list)
                                               self->m_list = *list;
                                           // Sets never loaded are filled from the copies whatever
                                           // the list says: a set left out of the update window
                                           // would otherwise stay empty for good.
                                           self->checkMasterData();
                                       },
                                       Qt::QueuedConnection);
                               });
}

void InitializationViewController::checkMasterData()
{
    m_checking = true;
    m_limit.stop();
    m_continue->setEnabled(false);
    UpdatesBaseViewController::checkMasterData();
}

void InitializationViewController::continueWithoutUpdating()
{
    giveUp(LocalizedStrings::lookup(u"welcome.updates.getting_from_cache"_s));
}

// What the server has not answered by now is not waited for: the copies that come with the
// program serve, and nothing of the server's list is taken.
void InitializationViewController::giveUp(const QString &reason)
{
    if (m_gaveUp || m_checking || !m_done)
        return;
    m_gaveUp = true;
    m_limit.stop();
    m_state->setText(reason);
    qWarning("The start goes on without the master-data server: %s", qUtf8Printable(reason));
    m_list.reset();
    m_data.appUpdateItem.reset();
    if (const auto downloader = m_helper.downloader())
        downloader->cancelAll();
    if (m_storeLoaded)
        checkMasterData();
    else if (!m_loadingStore)
        loadStore();
    // Else the store is opening, and its end goes on from there.
}

void InitializationViewController::masterDataDidLoad()
{
    if (m_list &&
        hasPendingUpdates(*m_list, m_defaults,
                          [this](ExternalData kind, const ExternalDataUpdates::Update &update) {
                              return m_helper.entity(kind).needsUpdate(update);
                          }))
        m_data.updates = m_list;
    finish();
}

void InitializationViewController::finish()
{
    if (!m_done)
        return;
    Done done = std::move(m_done);
    m_done = nullptr;
    done(m_data);
}

} // namespace tarnwick
