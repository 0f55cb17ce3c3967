#include "zrbdirectory.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// The folder's entry of that name: the exact name when it exists, else the first entry (in
/// name order) that matches it without regard to case, as folders copied from Windows often
/// carry upper-case names ("QBLAST.DBF"); the exact name when neither exists.
QUrl appending(const QUrl &folder, const QString &name)
{
    const QDir directory(folder.toLocalFile());
    const QString exact = directory.filePath(name);
    if (!QFileInfo::exists(exact)) {
        const QStringList entries = directory.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &entry : entries) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return QUrl::fromLocalFile(directory.filePath(entry));
        }
    }
    return QUrl::fromLocalFile(exact);
}

} // namespace

QString ZRBDirectory::fileName(File file)
{
    switch (file) {
    case File::debitAccounts:
        return u"qblast.dbf"_s;
    case File::open:
        return u"qbopen.dbf"_s;
    case File::archive:
        return u"qbarchiv.dbf"_s;
    case File::categories:
        return u"categories.xml"_s;
    }
    return {};
}

platform::Expected<ZRBDirectory, ZRBDirectory::Failure> ZRBDirectory::make(const QUrl &url)
{
    for (File file : requiredFiles) {
        const QUrl fileURL = appending(url, fileName(file));
        const QFileInfo info(fileURL.toLocalFile());
        if (!info.exists() || info.isDir())
            return platform::Unexpected(Failure{Error::invalidFile, fileURL});
    }
    return ZRBDirectory(url);
}

QUrl ZRBDirectory::url(File file) const
{
    return appending(m_url, fileName(file));
}

} // namespace tarnwick
