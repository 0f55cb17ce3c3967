#include "urldownloader.h"

#include <platform/standardfolders.h>

#include <QCoreApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QThread>
#include <QVariant>

#include <memory>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace detail {

/// Lives on the downloader's thread; every member is touched there only.
class URLDownloaderWorker final : public QObject {
public:
    void start(const QUrl &address, std::int64_t maximumSize, Downloader::Progress progress,
               Downloader::Completion completion);
    void cancelAll();
    ~URLDownloaderWorker() override;

private:
    struct Download {
        std::unique_ptr<QTemporaryFile> file;
        Downloader::Progress progress;
        Downloader::Completion completion;
        bool writeFailed = false;
        std::int64_t written = 0;
        std::int64_t maximumSize = Downloader::noLimit;
        bool tooLarge = false;
    };

    void checkAnnouncedSize(QNetworkReply *reply);

    QNetworkAccessManager &manager();
    void store(QNetworkReply *reply);
    void finish(QNetworkReply *reply);

    QNetworkAccessManager *m_manager = nullptr;
    // Keyed by reply, so that two downloads of one address are both answered.
    std::unordered_map<QNetworkReply *, Download> m_downloads;
};

} // namespace detail

namespace {

constexpr qint64 downloadReadAhead = 256 * 1024;

platform::Error ownError(URLDownloader::Error code, int httpStatus = 0)
{
    platform::Error error{URLDownloader::errorDomain(), static_cast<int>(code), {}};
    if (httpStatus != 0)
        error.info.insert(u"httpStatus"_s, httpStatus);
    return error;
}

platform::Error tooLargeError(const QUrl &address, std::int64_t maximumSize)
{
    platform::Error error = ownError(URLDownloader::Error::tooLarge);
    error.info.insert(u"maximumSize"_s, static_cast<qlonglong>(maximumSize));
    error.info.insert(u"description"_s,
                      QCoreApplication::translate("URLDownloader",
                                                  "The file “%1” is larger than the %2 "
                                                  "allowed for it and was not used.")
                          .arg(address.fileName(), QLocale().formattedDataSize(maximumSize)));
    return error;
}

} // namespace

namespace detail {

QNetworkAccessManager &URLDownloaderWorker::manager()
{
    // Made on first use so that it belongs to this thread; it keeps the system's certificate
    // checks, and nothing here ever ignores a TLS error.
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    return *m_manager;
}

void URLDownloaderWorker::start(const QUrl &address, std::int64_t maximumSize,
                                Downloader::Progress progress, Downloader::Completion completion)
{
    const auto folder = platform::StandardFolders::temporary();
    if (!folder) {
        completion(platform::Unexpected(ownError(URLDownloader::Error::cannotStore)));
        return;
    }
    auto file = std::make_unique<QTemporaryFile>(*folder + u"/download-XXXXXX"_s);
    if (!file->open()) {
        completion(platform::Unexpected(ownError(URLDownloader::Error::cannotStore)));
        return;
    }
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager().get(request);
    // The network layer reads ahead only this far past what was written to the file: a server
    // faster than the disk, or than this thread, holds its answer in its own buffers, not here.
    reply->setReadBufferSize(downloadReadAhead);
    m_downloads.emplace(reply, Download{std::move(file), std::move(progress), std::move(completion),
                                        false, 0, maximumSize, false});
    QObject::connect(reply, &QNetworkReply::metaDataChanged, this,
                     [this, reply] { checkAnnouncedSize(reply); });
    QObject::connect(reply, &QNetworkReply::readyRead, this, [this, reply] { store(reply); });
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void URLDownloaderWorker::checkAnnouncedSize(QNetworkReply *reply)
{
    // A server that announces too much is not read at all.
    const auto found = m_downloads.find(reply);
    if (found == m_downloads.end() || found->second.maximumSize < 0 || found->second.tooLarge)
        return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > found->second.maximumSize) {
        found->second.tooLarge = true;
        reply->abort();
    }
}

void URLDownloaderWorker::store(QNetworkReply *reply)
{
    const auto found = m_downloads.find(reply);
    if (found == m_downloads.end() || !reply->isOpen())
        return;
    const QByteArray data = reply->readAll();
    if (found->second.writeFailed || found->second.tooLarge)
        return;
    Download &download = found->second;
    // Counted as it arrives: a length the server left out, or got wrong, caps nothing.
    if (download.maximumSize >= 0 && download.written + data.size() > download.maximumSize) {
        download.tooLarge = true;
        reply->abort();
        return;
    }
    if (download.file->write(data) != data.size()) {
        download.writeFailed = true;
        reply->abort();
        return;
    }
    download.written += data.size();
    // Reported per arrival rather than through the network layer's throttled progress signal,
    // and with -1 whenever the server announced no length.
    if (download.progress && !data.isEmpty()) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        download.progress(download.written, length.isValid() ? length.toLongLong() : -1);
    }
}

void URLDownloaderWorker::finish(QNetworkReply *reply)
{
    const auto found = m_downloads.find(reply);
    if (found == m_downloads.end())
        return;
    store(reply);
    Download download = std::move(found->second);
    m_downloads.erase(found);
    reply->deleteLater();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (download.writeFailed) {
        download.completion(platform::Unexpected(ownError(URLDownloader::Error::cannotStore)));
        return;
    }
    if (download.tooLarge) {
        download.completion(
            platform::Unexpected(tooLargeError(reply->request().url(), download.maximumSize)));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        platform::Error error{URLDownloader::networkErrorDomain(),
                              static_cast<int>(reply->error()),
                              {{u"description"_s, reply->errorString()}}};
        if (status != 0)
            error.info.insert(u"httpStatus"_s, status);
        download.completion(platform::Unexpected(error));
        return;
    }
    // An error page or an empty answer must never replace a set.
    if (status < 200 || status > 299) {
        download.completion(
            platform::Unexpected(ownError(URLDownloader::Error::unexpectedStatus, status)));
        return;
    }
    if (!download.file->flush() || download.file->size() == 0) {
        download.completion(
            platform::Unexpected(ownError(URLDownloader::Error::emptyBody, status)));
        return;
    }
    download.completion(download.file->fileName());
    // The temporary file goes with `download`, after the completion has returned.
}

void URLDownloaderWorker::cancelAll()
{
    std::vector<QNetworkReply *> replies;
    replies.reserve(m_downloads.size());
    for (const auto &entry : m_downloads)
        replies.push_back(entry.first);
    // Each abort reports through `finish`, which answers the download's completion.
    for (QNetworkReply *reply : replies)
        reply->abort();
}

URLDownloaderWorker::~URLDownloaderWorker()
{
    // The thread's loop has ended, so nothing would deliver a queued report: answer here.
    auto downloads = std::move(m_downloads);
    m_downloads.clear();
    for (auto &[reply, download] : downloads) {
        QObject::disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        download.completion(platform::Unexpected(
            platform::Error{URLDownloader::networkErrorDomain(),
                            static_cast<int>(QNetworkReply::OperationCanceledError),
                            {}}));
    }
}

} // namespace detail

URLDownloader::URLDownloader()
    : m_thread(new QThread)
    , m_worker(new detail::URLDownloaderWorker)
{
    m_thread->setObjectName(u"URLDownloader"_s);
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

URLDownloader::~URLDownloader()
{
    m_thread->quit();
    if (QThread::currentThread() == m_thread) {
        // A completion held the last reference: a thread cannot wait for itself to end.
        QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        return;
    }
    m_thread->wait();
    delete m_thread;
}

void URLDownloader::download(const QUrl &address, std::int64_t maximumSize, Progress progress,
                             Completion completion)
{
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, address, maximumSize, progress = std::move(progress),
         completion = std::move(completion)]() mutable {
            worker->start(address, maximumSize, std::move(progress), std::move(completion));
        },
        Qt::QueuedConnection);
}

void URLDownloader::cancelAll()
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->cancelAll(); }, Qt::QueuedConnection);
}

QString URLDownloader::networkErrorDomain()
{
    return u"QNetworkReply"_s;
}

QString URLDownloader::errorDomain()
{
    return u"URLDownloader.Error"_s;
}

bool URLDownloader::isCancellation(const platform::Error &error)
{
    return error.domain == networkErrorDomain() &&
           error.code == static_cast<int>(QNetworkReply::OperationCanceledError);
}

} // namespace tarnwick
