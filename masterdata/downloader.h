#pragma once

#include <platform/result.h>

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

namespace tarnwick {

/// Fetches one file, from the master-data server or from the copies that come with the program.
class Downloader {
public:
    /// Bytes written so far and bytes expected in all (negative when unknown).
    using Progress = std::function<void(std::int64_t written, std::int64_t expected)>;
    /// Receives the path of a local file with the content. The file is removed once the
    /// completion returns, so it is read, unpacked or moved inside it.
    using Completion = std::function<void(platform::Result<QString> file)>;

    /// No cap on the size of a download.
    static constexpr std::int64_t noLimit = -1;

    virtual ~Downloader() = default;

    /// True when the content comes from the server.
    virtual bool isRemote() const = 0;
    /// Calls `completion` exactly once. `progress` may be empty. A download that grows past
    /// `maximumSize` bytes (unless `noLimit`) is stopped and fails.
    virtual void download(const QUrl &address, std::int64_t maximumSize, Progress progress,
                          Completion completion) = 0;
    /// A download without a cap.
    void download(const QUrl &address, Progress progress, Completion completion)
    {
        download(address, noLimit, std::move(progress), std::move(completion));
    }
    /// Cancels every running download; a downloader that answers at once has nothing to cancel.
    virtual void cancelAll() {}

protected:
    Downloader() = default;
    Downloader(const Downloader &) = default;
    Downloader &operator=(const Downloader &) = default;
};

} // namespace tarnwick
