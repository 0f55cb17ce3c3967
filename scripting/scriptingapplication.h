#pragma once

#include <QDateTime>
#include <QJSValue>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QJSEngine;

namespace tarnwick {

/// The application as export scripts see it, the global `app` of a script run: the export
/// file's path (which scripts can read but not change), date formatting, the open documents,
/// a log and the one file a script may write.
class ScriptingApplication final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString exportFileName READ scriptExportFileName CONSTANT)
    Q_PROPERTY(QJSValue documents READ documents CONSTANT)
public:
    /// Gives the scripting faces of the open documents for \a engine.
    using DocumentsProvider = std::function<QJSValue(QJSEngine &)>;

    explicit ScriptingApplication(QJSEngine &engine, QObject *parent = nullptr);

    /// The file the next export script writes; "" until set.
    static QString exportFileName();
    static void setExportFileName(const QString &path);
    static void setDocumentsProvider(DocumentsProvider provider);
    /// The documents of this run alone, in place of the shared provider.
    void setDocuments(DocumentsProvider provider) { m_documents = std::move(provider); }

    /// \a date formatted with the pattern \a format in the default locale and time zone; none
    /// without a date or when the pattern cannot be used.
    static std::optional<QString> formatDate(const std::optional<QDateTime> &date,
                                             const QString &format);

    /// The export folder, else the user's Downloads folder, else "".
    static QString scriptExportDirectory();
    /// The export file-name template, else "Tarnwick ${YEAR}-${MONTH}-${DAY}.txt".
    static QString scriptExportTemplate();
    /// The path for the next export file: the expanded template in the export folder, made
    /// unique as "name-1.ext", "name-2.ext", ...; "" when the folder does not exist.
    static QString nextExportFilePath();
    static QString nextExportFilePath(const QString &folder, const QString &fileName);

    /// The file this run writes: the one named as it started, else the shared one.
    QString scriptExportFileName() const;
    void setRunExportFileName(const QString &path) { m_exportFileName = path; }
    QJSValue documents() const;

    /// The date formatted with the pattern, or null.
    Q_INVOKABLE QJSValue formatDate(const QJSValue &date, const QJSValue &format) const;
    /// Writes \a text to the export file in the encoding of \a options ("utf-8" by default;
    /// "utf-16", "latin1", "windows-1252"), with a byte-order mark when `bom` is true. The
    /// file is replaced as a whole or not at all; a script error when that fails.
    Q_INVOKABLE bool writeExportFile(const QString &text, const QJSValue &options = QJSValue());
    Q_INVOKABLE void log(const QString &text) const;

private:
    QJSEngine &m_engine;
    DocumentsProvider m_documents;
    std::optional<QString> m_exportFileName;
};

} // namespace tarnwick
