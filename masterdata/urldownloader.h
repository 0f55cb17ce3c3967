#pragma once

#include "downloader.h"

#include <chrono>

class QThread;

namespace tarnwick {

namespace detail {
class URLDownloaderWorker;
}

/// Fetches files from the master-data server. One network access manager serves all downloads
/// on a thread of its own; progress reports and completions run there, one at a time.
class URLDownloader final : public Downloader {
public:
    /// Our own checks of an answer that the network layer took as good.
    enum class Error {
        unexpectedStatus,
        emptyBody,
        cannotStore,
        tooLarge,
        /// Nothing arrived for `stallTimeout()`; "seconds" in the info says how long that was.
        stalled,
        /// A compressed answer that does not unpack, or in an encoding that was not asked for.
        undecodable,
    };

    /// How long a download may go without receiving a byte before it is given up.
    static constexpr std::chrono::milliseconds defaultStallTimeout = std::chrono::seconds(30);

    explicit URLDownloader(std::chrono::milliseconds stallTimeout = defaultStallTimeout);
    /// Cancels what still runs (each completion still runs once) and stops the thread. When the
    /// last reference goes inside a completion, on the download thread itself, the thread ends
    /// after that completion and is let go from the thread that made it.
    ~URLDownloader() override;
    URLDownloader(const URLDownloader &) = delete;
    URLDownloader &operator=(const URLDownloader &) = delete;

    using Downloader::download;
    bool isRemote() const override { return true; }
    /// Returns at once. Only an answer with a 2xx status and a body counts as the file; one
    /// announced or grown larger than `maximumSize` fails with `tooLarge`, its "description"
    /// saying so. A compressed answer (gzip or deflate) is unpacked as it arrives and counted
    /// unpacked, and also packed, against the cap. A download that receives nothing for the
    /// stall timeout fails with `stalled`.
    void download(const QUrl &address, std::int64_t maximumSize, Progress progress,
                  Completion completion) override;
    /// Cancels every running download; each reports a cancellation error to its completion.
    void cancelAll() override;

    /// The domain of the network layer's errors; their info holds "httpStatus" when there was one.
    static QString networkErrorDomain();
    static QString errorDomain();
    static bool isCancellation(const platform::Error &error);

    std::chrono::milliseconds stallTimeout() const { return m_stallTimeout; }

private:
    std::chrono::milliseconds m_stallTimeout;
    QThread *m_thread = nullptr;
    detail::URLDownloaderWorker *m_worker = nullptr;
};

} // namespace tarnwick
