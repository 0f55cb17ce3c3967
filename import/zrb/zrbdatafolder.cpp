#include "zrbdatafolder.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString locateIgnoringCase(const QString &folder, const QString &name)
{
    const QDir directory(folder);
    const QString exact = directory.filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = directory.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return directory.filePath(entry);
    }
    return exact;
}

QString ZRBDataFolder::fileName(File file)
{
    switch (file) {
    case File::debitAccounts:
        return u"qblast.dbf"_s;
    case File::categories:
        return u"categories.xml"_s;
    case File::open:
        return u"qbopen.dbf"_s;
    case File::archive:
        return u"qbarchiv.dbf"_s;
    }
    return {};
}

platform::Expected<ZRBDataFolder, QUrl> ZRBDataFolder::check(const QUrl &url)
{
    const ZRBDataFolder folder(url);
    for (const File file : requiredFiles) {
        const QFileInfo info(folder.path(file));
        if (!info.exists() || info.isDir())
            return platform::Unexpected(QUrl::fromLocalFile(info.filePath()));
    }
    return folder;
}

QString ZRBDataFolder::path(File file) const
{
    return locateIgnoringCase(m_url.toLocalFile(), fileName(file));
}

} // namespace tarnwick
