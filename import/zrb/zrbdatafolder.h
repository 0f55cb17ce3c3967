#pragma once

#include <platform/expected.h>

#include <QString>
#include <QUrl>

#include <array>

namespace tarnwick {

/// The data folder of the former ZRB payment software. Its files are found in any letter case,
/// exact name first, because folders copied from Windows often carry upper-case names
/// ("QBLAST.DBF").
class ZRBDataFolder {
public:
    enum class File { debitAccounts, categories, open, archive };
    /// The files a folder must hold, checked in this order.
    static constexpr std::array<File, 3> requiredFiles = {File::debitAccounts, File::open,
                                                          File::archive};

    static QString fileName(File file);
    /// The folder when every required file is there and is no folder; otherwise the location of
    /// the first one that fails.
    static platform::Expected<ZRBDataFolder, QUrl> check(const QUrl &url);

    const QUrl &url() const { return m_url; }
    /// Where the file is: the entry of that name in any case, else the exact name.
    QString path(File file) const;

private:
    explicit ZRBDataFolder(QUrl url)
        : m_url(std::move(url))
    {}

    QUrl m_url;
};

/// The entry of \a folder named \a name: the exact name when it exists, else the first entry
/// (in name order) whose name equals it without regard to case, else the exact name.
QString locateIgnoringCase(const QString &folder, const QString &name);

} // namespace tarnwick
