#include "updatesbaseviewcontroller.h"

#include <masterdata/externaldatahelper.h>
#include <masterdata/filedownloader.h>
#include <masterdata/serializationerror.h>

#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

#include <cstdlib>
#include <mutex>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

std::mutex terminateMutex;

UpdatesBaseViewController::Terminate &terminateHook()
{
    static UpdatesBaseViewController::Terminate hook;
    return hook;
}

void terminateProgram(int status)
{
    UpdatesBaseViewController::Terminate hook;
    {
        const std::lock_guard lock(terminateMutex);
        hook = terminateHook();
    }
    if (hook) {
        hook(status);
        return;
    }
    std::exit(status);
}

} // namespace

UpdatesBaseViewController::UpdatesBaseViewController(QWidget *parent)
    : QWidget(parent)
    , m_subdirectory(u"CachedExternalData"_s)
    , m_resourceRoot(u":/"_s)
{}

UpdatesBaseViewController::~UpdatesBaseViewController() = default;

void UpdatesBaseViewController::setBundleFolder(const QString &subdirectory,
                                                const QString &resourceRoot)
{
    m_subdirectory = subdirectory;
    m_resourceRoot = resourceRoot;
}

void UpdatesBaseViewController::setTerminate(Terminate terminate)
{
    const std::lock_guard lock(terminateMutex);
    terminateHook() = std::move(terminate);
}

ExternalDataHelper &UpdatesBaseViewController::helper() const
{
    return m_helper ? *m_helper : ExternalDataHelper::shared();
}

void UpdatesBaseViewController::checkMasterData()
{
    // The server date, not the last update: a fill from the copies never sets the latter.
    for (const ExternalData kind : allExternalData) {
        if (!helper().entity(kind).lastUpdateServerDate()) {
            loadBundledMasterData();
            return;
        }
    }
    masterDataDidLoad();
}

void UpdatesBaseViewController::masterDataDidLoad()
{}

void UpdatesBaseViewController::loadBundledMasterData()
{
    auto downloader = std::make_shared<FileDownloader>(m_subdirectory, m_resourceRoot);
    ExternalDataHelper *fillHelper = &helper();
    // The fill never keeps the screen alive; what finds it gone does nothing on its behalf.
    const QPointer<UpdatesBaseViewController> self(this);
    const std::vector<ExternalData> kinds(allExternalData.begin(), allExternalData.end());
    ExternalDataUpdates::fetch(
        kinds, *downloader, fillHelper->baseAddress(),
        [self, downloader, fillHelper](platform::Result<ExternalDataUpdates> list) {
            if (!self)
                return;
            if (!list) {
                self->presentMasterDataError(list.error());
                return;
            }
            fillHelper->applyBundledUpdates(
                *list, downloader, self.data(),
                [self](const platform::Error &error) {
                    if (self)
                        self->presentMasterDataError(error);
                },
                [self] {
                    if (self)
                        self->masterDataDidLoad();
                });
        });
}

AlertDescription UpdatesBaseViewController::alertDescription(const platform::Error &error)
{
    AlertDescription description;
    description.style = AlertDescription::Style::critical;
    if (const auto serialization = SerializationError::fromError(error)) {
        description.messageText = serialization->title.value_or(QString());
        description.informativeText = serialization->details.value_or(QString());
        return description;
    }
    description.messageText = LocalizedStrings::errorsUnexpected();
    const QString detail = error.info.value(u"description"_s).toString();
    description.informativeText = u"%1 %2"_s.arg(error.domain).arg(error.code) +
                                  (detail.isEmpty() ? QString() : u": "_s + detail);
    return description;
}

void UpdatesBaseViewController::presentMasterDataError(const platform::Error &error)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [error] {
            const std::unique_ptr<QMessageBox> alert = alertDescription(error).makeAlert();
            AlertDescription::runModal(*alert);
            // A fill that failed must not look like a program that ended well.
            terminateProgram(failureStatus);
        },
        Qt::QueuedConnection);
}

} // namespace tarnwick
