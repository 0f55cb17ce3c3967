/*
 * Serves as the host object that export scripts call for documents, date text, logging and writing
 * the export file, and works out the default path of that file. The export file name is shared by
 * the whole process and guarded by a mutex, while a name set for one run takes precedence over it.
 * Failures while writing are thrown into the script's engine as JavaScript errors, where the
 * script may catch them.
 */
#include "scriptingapplication.h"

#include <model/dateformatters.h>
#include <model/wildcardtoken.h>
#include <platform/standardfolders.h>
#include <platform/userdefaults.h>

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QFileInfo>
#include <QJSEngine>
#include <QSaveFile>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Set on the main thread, read by scripts on their own threads.
QMutex s_exportFileNameMutex;

// Callers must hold s_exportFileNameMutex while they use the reference.
QString &storedExportFileName()
{
    static QString fileName;
    return fileName;
}

ScriptingApplication::DocumentsProvider &storedDocumentsProvider()
{
    static ScriptingApplication::DocumentsProvider provider;
    return provider;
}

// A missing key and an empty value both come back as an empty string, so the callers need one test
// before they fall back.
QString nonEmptyDefault(const QString &key)
{
    return platform::UserDefaults::standard().value<QString>(key).value_or(QString());
}

} // namespace

ScriptingApplication::ScriptingApplication(QJSEngine &engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{}

// Returns a copy made while the lock is held; a reference would be read after the lock is gone.
QString ScriptingApplication::exportFileName()
{
    const QMutexLocker lock(&s_exportFileNameMutex);
    return storedExportFileName();
}

void ScriptingApplication::setExportFileName(const QString &path)
{
    const QMutexLocker lock(&s_exportFileNameMutex);
    storedExportFileName() = path;
}

// Without a name for this run, the shared one is looked up at each call, so a change during the
// run takes effect.
QString ScriptingApplication::scriptExportFileName() const
{
    return m_exportFileName ? *m_exportFileName : exportFileName();
}

void ScriptingApplication::setDocumentsProvider(DocumentsProvider provider)
{
    storedDocumentsProvider() = std::move(provider);
}

std::optional<QString> ScriptingApplication::formatDate(const std::optional<QDateTime> &date,
                                                        const QString &format)
{
    if (!date || !date->isValid())
        return std::nullopt;
    const auto formatter = DateFormatter::withPattern(format);
    if (!formatter)
        return std::nullopt;
    return formatter->string(*date);
}

QString ScriptingApplication::scriptExportDirectory()
{
    const QString stored = nonEmptyDefault(u"script_exportDirectory"_s);
    if (!stored.isEmpty())
        return stored;
    return platform::StandardFolders::downloads().value_or(QString());
}

QString ScriptingApplication::scriptExportTemplate()
{
    const QString stored = nonEmptyDefault(u"script_exportTemplate"_s);
    if (!stored.isEmpty())
        return stored;
    return u"Tarnwick ${YEAR}-${MONTH}-${DAY}.txt"_s;
}

QString ScriptingApplication::nextExportFilePath()
{
    return nextExportFilePath(scriptExportDirectory(),
                              replaceDateWildcards(scriptExportTemplate()));
}

// Gives an empty string when the folder is missing, and creates nothing itself. If "Report.txt"
// and "Report-1.txt" exist, the result is "Report-2.txt"; only the last extension is split off, so
// "a.tar.gz" becomes "a.tar-1.gz".
QString ScriptingApplication::nextExportFilePath(const QString &folder, const QString &fileName)
{
    const QFileInfo folderInfo(folder);
    if (folder.isEmpty() || !folderInfo.isDir())
        return QString();
    const QDir directory(folder);
    QString candidate = directory.filePath(fileName);
    const QFileInfo name(candidate);
    const QString base = name.completeBaseName();
    const QString extension = name.suffix();
    // exists() follows links and is false for a dangling one, so links are tested separately to
    // count such a name as taken.
    for (int n = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n) {
        QString next = base + u'-' + QString::number(n);
        if (!extension.isEmpty())
            next += u'.' + extension;
        // Built from the first candidate's own folder, so a file name with a subfolder keeps it
        // when numbered.
        candidate = QDir(name.absolutePath()).filePath(next);
    }
    return candidate;
}

QJSValue ScriptingApplication::documents() const
{
    if (m_documents)
        return m_documents(m_engine);
    if (const auto &provider = storedDocumentsProvider())
        return provider(m_engine);
    return m_engine.newArray();
}

// The script gets null for a value that is no date, an invalid date or a pattern that gives no
// formatter. A format that is not text is treated as an empty pattern.
QJSValue ScriptingApplication::formatDate(const QJSValue &date, const QJSValue &format) const
{
    std::optional<QDateTime> value;
    if (date.isDate())
        value = date.toDateTime();
    const auto text = formatDate(value, format.isString() ? format.toString() : QString());
    return text ? QJSValue(*text) : QJSValue(QJSValue::NullValue);
}

// Checks the path, the encoding and the text before the file is opened, so a failure there leaves
// the disk untouched. throwError() does not leave this method, hence the return after each one.
bool ScriptingApplication::writeExportFile(const QString &text, const QJSValue &options)
{
    const QString path = scriptExportFileName();
    if (path.isEmpty() || QDir::isRelativePath(path)) {
        m_engine.throwError(u"No export file to write"_s);
        return false;
    }
    QString encoding = u"utf-8"_s;
    bool bom = false;
    if (options.isObject()) {
        if (options.property(u"encoding"_s).isString())
            encoding = options.property(u"encoding"_s).toString();
        // Any value JavaScript treats as true turns the mark on; a missing property reads as
        // false.
        bom = options.property(u"bom"_s).toBool();
    }
    QStringEncoder::Flags flags = QStringEncoder::Flag::Default;
    if (bom)
        flags |= QStringEncoder::Flag::WriteBom;
    QStringEncoder encoder(encoding.toLatin1().constData(), flags);
    if (!encoder.isValid()) {
        m_engine.throwError(u"Unknown encoding: "_s + encoding);
        return false;
    }
    // The type must be spelled out: encode() returns a lazy result, and converting it to
    // QByteArray does the work. With auto, hasError() would be asked too early to notice, say, a
    // euro sign in "iso-8859-1".
    const QByteArray data = encoder.encode(text);
    if (encoder.hasError()) {
        m_engine.throwError(u"The text cannot be written in "_s + encoding);
        return false;
    }
    // The data goes to a temporary file that replaces the target only on commit(), so an earlier
    // export survives a failed or short write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        m_engine.throwError(u"Cannot write "_s + path + u": "_s + file.errorString());
        return false;
    }
    return true;
}

void ScriptingApplication::log(const QString &text) const
{
    // The text is passed as an argument, so percent signs in it are not read as format codes.
    qInfo("export script: %s", qUtf8Printable(text));
}

} // namespace tarnwick
