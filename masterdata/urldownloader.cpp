#include "urldownloader.h"

#include <platform/standardfolders.h>
#include <resources/localizedstrings.h>

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <zlib.h>

#include <memory>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace detail {

/// Unpacks a gzip or deflate answer piece by piece, as it arrives.
class Inflater {
public:
    Inflater()
    {
        // 32 + 15: a gzip or a zlib header, whichever the stream has.
        m_ready = inflateInit2(&m_stream, 32 + 15) == Z_OK;
    }
    ~Inflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    /// Hands each unpacked piece to `write`, which may stop the unpacking by answering false;
    /// false when the data does not unpack or `write` stopped it.
    template<typename Write>
    bool unpack(const QByteArray &data, Write &&write)
    {
        if (!m_ready)
            return false;
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        m_stream.avail_in = uInt(data.size());
        while (m_stream.avail_in > 0) {
            // A gzip file may be several members one after the other: each is unpacked, and
            // bytes after the end that start no member do not unpack. Kept to the first, the
            // answer would count as whole with only a part of the file.
            if (m_ended) {
                if (inflateReset(&m_stream) != Z_OK)
                    return false;
                m_ended = false;
            }
            m_stream.next_out = reinterpret_cast<Bytef *>(m_buffer);
            m_stream.avail_out = sizeof m_buffer;
            const int code = inflate(&m_stream, Z_NO_FLUSH);
            if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR)
                return false;
            const auto produced = qsizetype(sizeof m_buffer - m_stream.avail_out);
            if (produced > 0 && !write(QByteArray::fromRawData(m_buffer, produced)))
                return false;
            m_ended = code == Z_STREAM_END;
            if (code == Z_BUF_ERROR && produced == 0)
                break;
        }
        return true;
    }
    bool hasEnded() const { return m_ended; }

private:
    z_stream m_stream{};
    bool m_ready = false;
    bool m_ended = false;
    char m_buffer[64 * 1024];
};

/// Lives on the downloader's thread; every member is touched there only.
class URLDownloaderWorker final : public QObject {
public:
    URLDownloaderWorker(std::chrono::milliseconds stallTimeout,
                        std::chrono::milliseconds totalTimeout)
        : m_stallTimeout(stallTimeout)
        , m_totalTimeout(totalTimeout)
    {}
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
        /// Bytes as they came over the network, compressed or not.
        std::int64_t received = 0;
        /// Restarted by every arrival; when it runs out, the download is given up.
        std::unique_ptr<QTimer> stallTimer;
        bool stalled = false;
        /// Runs out once the download has taken its whole time.
        std::unique_ptr<QTimer> totalTimer;
        bool timedOut = false;
        /// Set once the head says the body is compressed.
        std::unique_ptr<Inflater> inflater;
        bool undecodable = false;
    };

    void checkHead(QNetworkReply *reply);
    bool append(Download &download, const QByteArray &data, QNetworkReply *reply);

    QNetworkAccessManager &manager();
    void store(QNetworkReply *reply);
    void finish(QNetworkReply *reply);

    std::chrono::milliseconds m_stallTimeout;
    std::chrono::milliseconds m_totalTimeout;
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
                      LocalizedStrings::formatTwoValues(u"download.too_large"_s, address.fileName(),
                                                        QLocale().formattedDataSize(maximumSize)));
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
    // Asked for by name, a compressed answer comes as it was sent: it is unpacked here, where
    // what it unpacks to is counted against the cap as it arrives. (Left to the network layer,
    // it would be unpacked without that count, and with the read-ahead below it may stall.)
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    QNetworkReply *reply = manager().get(request);
    // The network layer reads ahead only this far past what was written to the file: a server
    // faster than the disk, or than this thread, holds its answer in its own buffers, not here.
    reply->setReadBufferSize(downloadReadAhead);
    Download download;
    download.file = std::move(file);
    download.progress = std::move(progress);
    download.completion = std::move(completion);
    download.maximumSize = maximumSize;
    // A server that stops sending, or never starts, would otherwise hold the download forever.
    download.stallTimer = std::make_unique<QTimer>();
    download.stallTimer->setSingleShot(true);
    download.stallTimer->setInterval(m_stallTimeout);
    QObject::connect(download.stallTimer.get(), &QTimer::timeout, this, [this, reply] {
        const auto found = m_downloads.find(reply);
        if (found == m_downloads.end())
            return;
        found->second.stalled = true;
        reply->abort();
    });
    download.stallTimer->start();
    // One that trickles never stalls; the whole of it has a limit too. Cancelling still ends it
    // at once.
    download.totalTimer = std::make_unique<QTimer>();
    download.totalTimer->setSingleShot(true);
    download.totalTimer->setInterval(m_totalTimeout);
    QObject::connect(download.totalTimer.get(), &QTimer::timeout, this, [this, reply] {
        const auto found = m_downloads.find(reply);
        if (found == m_downloads.end())
            return;
        found->second.timedOut = true;
        reply->abort();
    });
    download.totalTimer->start();
    m_downloads.emplace(reply, std::move(download));
    QObject::connect(reply, &QNetworkReply::metaDataChanged, this,
                     [this, reply] { checkHead(reply); });
    QObject::connect(reply, &QNetworkReply::readyRead, this, [this, reply] { store(reply); });
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void URLDownloaderWorker::checkHead(QNetworkReply *reply)
{
    const auto found = m_downloads.find(reply);
    if (found == m_downloads.end() || found->second.tooLarge || found->second.undecodable)
        return;
    Download &download = found->second;
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
        if (!download.inflater)
            download.inflater = std::make_unique<Inflater>();
    } else if (!encoding.isEmpty() && encoding != "identity") {
        download.undecodable = true;
        reply->abort();
        return;
    }
    // A server that announces too much is not read at all.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (download.maximumSize >= 0 && length.isValid() &&
        length.toLongLong() > download.maximumSize) {
        download.tooLarge = true;
        reply->abort();
    }
}

bool URLDownloaderWorker::append(Download &download, const QByteArray &data, QNetworkReply *reply)
{
    // Counted as it arrives: a length the server left out, or got wrong, caps nothing.
    if (download.maximumSize >= 0 && download.written + data.size() > download.maximumSize) {
        download.tooLarge = true;
        reply->abort();
        return false;
    }
    if (download.file->write(data) != data.size()) {
        download.writeFailed = true;
        reply->abort();
        return false;
    }
    download.written += data.size();
    return true;
}

void URLDownloaderWorker::store(QNetworkReply *reply)
{
    const auto found = m_downloads.find(reply);
    if (found == m_downloads.end() || !reply->isOpen())
        return;
    const QByteArray data = reply->readAll();
    Download &download = found->second;
    if (download.writeFailed || download.tooLarge || download.undecodable || download.stalled ||
        download.timedOut)
        return;
    if (data.isEmpty())
        return;
    download.stallTimer->start();
    // Packed bytes count too: a stream of empty blocks unpacks to nothing and never ends.
    download.received += data.size();
    if (download.maximumSize >= 0 && download.received > download.maximumSize) {
        download.tooLarge = true;
        reply->abort();
        return;
    }
    if (download.inflater) {
        const bool unpacked = download.inflater->unpack(
            data, [&](const QByteArray &piece) { return append(download, piece, reply); });
        if (!unpacked && !download.tooLarge && !download.writeFailed) {
            download.undecodable = true;
            reply->abort();
            return;
        }
        if (!unpacked)
            return;
    } else if (!append(download, data, reply)) {
        return;
    }
    // Reported per arrival rather than through the network layer's throttled progress signal,
    // and with -1 whenever the server announced no length, or the length of packed bytes.
    if (download.progress) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        download.progress(download.written,
                          length.isValid() && !download.inflater ? length.toLongLong() : -1);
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
    download.stallTimer.reset();
    download.totalTimer.reset();
    if (download.stalled || download.timedOut) {
        platform::Error error = ownError(download.stalled ? URLDownloader::Error::stalled
                                                          : URLDownloader::Error::timedOut);
        error.info.insert(u"seconds"_s, static_cast<qlonglong>(
                                            std::chrono::duration_cast<std::chrono::seconds>(
                                                download.stalled ? m_stallTimeout : m_totalTimeout)
                                                .count()));
        download.completion(platform::Unexpected(error));
        return;
    }
    if (download.undecodable) {
        download.completion(platform::Unexpected(ownError(URLDownloader::Error::undecodable)));
        return;
    }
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
    // A compressed answer cut short unpacks to a part of the file.
    if (download.inflater && !download.inflater->hasEnded()) {
        download.completion(platform::Unexpected(ownError(URLDownloader::Error::undecodable)));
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
        download.stallTimer.reset();
        download.totalTimer.reset();
        QObject::disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        download.completion(platform::Unexpected(
            platform::Error{URLDownloader::networkErrorDomain(),
                            static_cast<int>(QNetworkReply::OperationCanceledError),
                            {}}));
    }
}

} // namespace detail

URLDownloader::URLDownloader(std::chrono::milliseconds stallTimeout,
                             std::chrono::milliseconds totalTimeout)
    : m_stallTimeout(stallTimeout)
    , m_totalTimeout(totalTimeout)
    , m_thread(new QThread)
    , m_worker(new detail::URLDownloaderWorker(stallTimeout, totalTimeout))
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
