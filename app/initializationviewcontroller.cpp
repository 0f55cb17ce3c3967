#include "initializationviewcontroller.h"

#include <masterdata/version.h>

#include <masterdata/externaldatahelper.h>
#include <masterdata/externaldataupdates.h>
#include <masterdata/masterdatastore.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/masterdatacontext.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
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
    for (QLabel *label : {name, version, m_state}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
}

QUrl InitializationViewController::serverAddress(const platform::UserDefaults &defaults)
{
    return configuredMasterDataAddress(defaults);
}

void InitializationViewController::run(Done done)
{
    m_done = std::move(done);
    const QPointer<InitializationViewController> self(this);
    m_versionCheck([self](std::optional<AppcastItem> item) {
        if (!self)
            return;
        self->m_data.appUpdateItem = std::move(item);
        self->m_helper.loadContainer([self](std::optional<platform::Error> error) {
            if (!self)
                return;
            if (error) {
                // Without its store the program cannot check a single account: say so and end.
                self->presentMasterDataError(*error);
                return;
            }
            if (const auto store = self->m_helper.masterDataStore())
                setMasterDataViewContext(&store->viewContext());
            self->checkMasterDataUpdates();
        });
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
                                           if (!self)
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
