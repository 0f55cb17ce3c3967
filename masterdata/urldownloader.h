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
        /// Not done within `totalTimeout()`; "seconds" in the info says how long that was.
        timedOut,
    };

    /// How long a download may go without receiving a byte before it is given up.
    static constexpr std::chrono::milliseconds defaultStallTimeout = std::chrono::seconds(30);
    /// How long a download may take in all: a server that sends a byte now and then never
    /// stalls, and would hold an update for ever.
    static constexpr std::chrono::milliseconds defaultTotalTimeout = std::chrono::minutes(10);

    explicit URLDownloader(std::chrono::milliseconds stallTimeout = defaultStallTimeout,
                           std::chrono::milliseconds totalTimeout = defaultTotalTimeout);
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
    /// unpacked, and also packed, against the cap; a gzip answer of several members is unpacked
    /// whole, and anything after its end refused. A download that receives nothing for the
    /// stall timeout fails with `stalled`, one not done within the total timeout with `timedOut`.
    void download(const QUrl &address, std::int64_t maximumSize, Progress progress,
                  Completion completion) override;
    /// Cancels every running download; each reports a cancellation error to its completion.
    void cancelAll() override;

    /// The domain of the network layer's errors; their info holds "httpStatus" when there was one.
    static QString networkErrorDomain();
    static QString errorDomain();
    static bool isCancellation(const platform::Error &error);

    std::chrono::milliseconds stallTimeout() const { return m_stallTimeout; }
    std::chrono::milliseconds totalTimeout() const { return m_totalTimeout; }

private:
    std::chrono::milliseconds m_stallTimeout;
    std::chrono::milliseconds m_totalTimeout;
    QThread *m_thread = nullptr;
    detail::URLDownloaderWorker *m_worker = nullptr;
};

} // namespace tarnwick
