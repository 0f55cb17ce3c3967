#include "zrbdirectory.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QUrl appending(const QUrl &folder, const QString &name)
{
    return QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(name));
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
