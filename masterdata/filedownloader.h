#pragma once

#include "downloader.h"

namespace tarnwick {

/// Reads the copies of the sets that come with the program, from a folder of its resources.
/// It answers before `download` returns.
class FileDownloader final : public Downloader {
public:
    enum class Error { fileNotExist };

    /// `subdirectory` is the folder under `resourceRoot` that holds the copies.
    explicit FileDownloader(QString subdirectory, QString resourceRoot = QStringLiteral(":/"));

    bool isRemote() const override { return false; }
    /// Only the address's last path component counts: the file of that name in the folder. The
    /// completion gets a temporary copy, removed once it returns; `progress` is never called.
    using Downloader::download;
    /// The copies come with the program: the size cap is not applied to them.
    void download(const QUrl &address, std::int64_t maximumSize, Progress progress,
                  Completion completion) override;

    QString subdirectory() const { return m_subdirectory; }

    static QString errorDomain();

private:
    QString m_subdirectory;
    QString m_resourceRoot;
};

} // namespace tarnwick
