#include "updatesbaseviewcontroller.h"

#include <masterdata/externaldatahelper.h>
#include <masterdata/filedownloader.h>
#include <masterdata/serializationerror.h>
#include <masterdata/urldownloader.h>

#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QLocale>
#include <QNetworkReply>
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

namespace {

QString httpStatusOf(const platform::Error &error)
{
    const int status = error.info.value(u"httpStatus"_s).toInt();
    return status > 0 ? QString::number(status) : QString();
}

/// What went wrong on the way to or from the master-data server, in the user's words; empty for
/// an error that did not happen there.
QString describeDownloadError(const platform::Error &error)
{
    const auto text = [](const QString &key) { return LocalizedStrings::lookup(key); };
    if (error.domain == URLDownloader::errorDomain()) {
        switch (URLDownloader::Error(error.code)) {
        case URLDownloader::Error::unexpectedStatus:
            if (const QString status = httpStatusOf(error); !status.isEmpty())
                return LocalizedStrings::formatValue(u"preferences.updates.error.server_status"_s,
                                                     status);
            return text(u"preferences.updates.error.server"_s);
        case URLDownloader::Error::emptyBody:
            return text(u"preferences.updates.error.server"_s);
        case URLDownloader::Error::cannotStore:
            return text(u"preferences.updates.error.not_stored"_s);
        case URLDownloader::Error::tooLarge:
            return LocalizedStrings::formatValue(
                u"preferences.updates.error.too_large"_s,
                QLocale().formattedDataSize(error.info.value(u"maximumSize"_s).toLongLong()));
        case URLDownloader::Error::stalled:
            return LocalizedStrings::formatValue(
                u"preferences.updates.error.stalled"_s,
                QLocale().toString(error.info.value(u"seconds"_s).toLongLong()));
        case URLDownloader::Error::undecodable:
            return text(u"preferences.updates.error.server"_s);
        case URLDownloader::Error::timedOut:
            return LocalizedStrings::formatValue(
                u"preferences.updates.error.too_slow"_s,
                QLocale().toString(error.info.value(u"seconds"_s).toLongLong()));
        }
        return text(u"preferences.updates.error.server"_s);
    }
    if (error.domain != URLDownloader::networkErrorDomain())
        return {};
    const auto code = QNetworkReply::NetworkError(error.code);
    switch (code) {
    case QNetworkReply::OperationCanceledError:
        return text(u"preferences.updates.error.cancelled"_s);
    case QNetworkReply::TimeoutError:
        return text(u"preferences.updates.error.timed_out"_s);
    case QNetworkReply::SslHandshakeFailedError:
        return text(u"preferences.updates.error.secure_connection"_s);
    default:
        break;
    }
    // The reply's groups: 1-99 the connection, 101-199 a proxy, 201 and up an answer that the
    // server or the protocol refused.
    if (error.code >= 200) {
        if (const QString status = httpStatusOf(error); !status.isEmpty())
            return LocalizedStrings::formatValue(u"preferences.updates.error.server_status"_s,
                                                 status);
        return text(u"preferences.updates.error.server"_s);
    }
    return text(u"preferences.updates.error.unreachable"_s);
}

} // namespace

AlertDescription UpdatesBaseViewController::alertDescription(const platform::Error &error)
{
    AlertDescription description;
    description.style = AlertDescription::Style::critical;
    if (const QString download = describeDownloadError(error); !download.isEmpty()) {
        description.messageText = LocalizedStrings::lookup(u"preferences.updates.error.title"_s);
        description.informativeText = download;
        return description;
    }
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
            const std::unique_ptr<QMessageBox> alert = makeAlert(alertDescription(error));
            runModalAlert(*alert);
            // A fill that failed must not look like a program that ended well.
            terminateProgram(failureStatus);
        },
        Qt::QueuedConnection);
}

} // namespace tarnwick
