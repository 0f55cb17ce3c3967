#include "filedownloader.h"

#include "externaldataupdates.h"

#include <platform/standardfolders.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace tarnwick {

FileDownloader::FileDownloader(QString subdirectory, QString resourceRoot)
    : m_subdirectory(std::move(subdirectory))
    , m_resourceRoot(std::move(resourceRoot))
{
    if (!m_resourceRoot.endsWith(u'/'))
        m_resourceRoot += u'/';
}

QString FileDownloader::errorDomain()
{
    return u"FileDownloader.Error"_s;
}

void FileDownloader::download(const QUrl &address, std::int64_t, Progress, Completion completion)
{
    const auto notFound = platform::Unexpected(
        platform::Error{errorDomain(), static_cast<int>(Error::fileNotExist), {}});
    // A plain name cannot leave the folder.
    const QString name = address.fileName();
    if (!ExternalDataUpdates::isPlainFileName(name)) {
        completion(notFound);
        return;
    }
    QFile source(m_resourceRoot + m_subdirectory + u'/' + name);
    const auto folder = platform::StandardFolders::temporary();
    if (!QFileInfo(source.fileName()).isFile() || !folder || !source.open(QIODevice::ReadOnly)) {
        completion(notFound);
        return;
    }
    // Readers take a path in the file system, and resources have none: hand out a copy.
    const QString suffix = QFileInfo(name).suffix();
    QTemporaryFile copy(*folder + u"/copy-XXXXXX"_s +
                        (suffix.isEmpty() ? QString() : u'.' + suffix));
    if (!copy.open() || copy.write(source.readAll()) != source.size() || !copy.flush()) {
        completion(notFound);
        return;
    }
    completion(copy.fileName());
}

} // namespace tarnwick
