#pragma once

#include <platform/expected.h>

#include <QString>
#include <QUrl>

#include <array>

namespace tarnwick {

/// The data folder of the former ZRB payment software, accepted only when it holds the files
/// an import reads.
class ZRBDirectory {
public:
    enum class File { debitAccounts, open, archive, categories };
    enum class Error { invalidFile };

    /// Why a folder was refused: the error and the file that failed.
    struct Failure {
        Error error = Error::invalidFile;
        QUrl url;

        friend bool operator==(const Failure &, const Failure &) = default;
    };

    /// The files a folder must hold, tested in this order; the categories are optional.
    static constexpr std::array<File, 3> requiredFiles = {File::debitAccounts, File::open,
                                                          File::archive};

    /// The file's name in the folder ("qblast.dbf", ...).
    static QString fileName(File file);

    /// The folder at \a url when every required file is there as a plain file; otherwise the
    /// first one that is missing or is no plain file.
    static platform::Expected<ZRBDirectory, Failure> make(const QUrl &url);

    const QUrl &url() const { return m_url; }
    /// The URL of one of the folder's files.
    QUrl url(File file) const;

private:
    explicit ZRBDirectory(QUrl url)
        : m_url(std::move(url))
    {}

    QUrl m_url;
};

} // namespace tarnwick
