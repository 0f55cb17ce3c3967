#include "nextexportfile.h"

#include <model/wildcardtoken.h>

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using ExportFileError = DebitAccount::ExportFileError;

// A link counts too: creating a file through it would write wherever it points.
bool isTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The text after the last dot of a file name; none for a name that starts with its only dot
// or ends with a dot.
QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

} // namespace

platform::Expected<QUrl, DebitAccount::ExportFileError> DebitAccount::nextExportFileURL() const
{
    const QString folder = storageLocation().value_or(QString());
    const QString nameTemplate = fileTemplate().value_or(QString());
    if (folder.isEmpty())
        return platform::Unexpected(ExportFileError::emptyFolder);
    if (nameTemplate.isEmpty())
        return platform::Unexpected(ExportFileError::emptyTemplate);

    // Templates come from documents and imports: the expanded name may add subfolders but must
    // not climb out of the storage folder.
    const QString root = QDir::cleanPath(folder);
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    const QString path = QDir::cleanPath(root + u'/' + replaceDateWildcards(nameTemplate));
    if (!path.startsWith(prefix) || path.size() == prefix.size())
        return platform::Unexpected(ExportFileError::leavesFolder);

    const QFileInfo candidate(path);
    const QString directory = candidate.path();
    QString fileName = candidate.fileName();
    QString extension = extensionOf(fileName);
    const QString base =
        extension.isEmpty() ? fileName : fileName.left(fileName.size() - extension.size() - 1);
    if (extension.isEmpty()) {
        extension = rawFormat() == qint32(Format::dta) ? u"dta"_s : u"xml"_s;
        fileName += u'.' + extension;
    }
    QString result = directory + u'/' + fileName;
    for (qint64 counter = 1; isTaken(result); ++counter)
        result = directory + u'/' + base + u'-' + QString::number(counter) + u'.' + extension;
    return QUrl::fromLocalFile(result);
}

platform::Expected<std::unique_ptr<QFile>, DebitAccount::ExportFileError>
createNextExportFile(const DebitAccount &account)
{
    // Each round loses the name only to a writer that created it in between; a name that keeps
    // failing while free is a folder we cannot write to.
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const auto url = account.nextExportFileURL();
        if (!url)
            return platform::Unexpected(url.error());
        auto file = std::make_unique<QFile>(url->toLocalFile());
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file;
        if (!isTaken(file->fileName()))
            break;
    }
    return platform::Unexpected(ExportFileError::cannotCreate);
}

} // namespace tarnwick
