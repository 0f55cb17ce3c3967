#pragma once

#include "csvlineissue.h"
#include "csvpaymentsreading.h"

#include <platform/expected.h>

#include <QList>
#include <QString>

namespace tarnwick {

/// The refused lines of a CSV file and the warnings about its payments, as the window lists
/// them and as the saved list keeps them.
class CSVErrorList {
public:
    enum class Error { NotWritable };

    /// Lines that did not become payments.
    explicit CSVErrorList(const QList<CSVLineError> &errors = {});
    explicit CSVErrorList(QList<CSVLineIssue> issues);

    const QList<CSVLineIssue> &issues() const { return m_issues; }
    qsizetype rowCount() const { return m_issues.size(); }
    /// "Line 3: " and the reason; the line number counts from 1.
    QString rowText(qsizetype row) const;
    static QString rowText(const CSVLineError &entry);
    /// The row texts joined by line feeds, without one after the last row.
    QString logText() const;
    /// Writes the log in UTF-8 to \a path, replacing the file only once it is written whole.
    platform::Expected<void, Error> saveLog(const QString &path) const;

    /// Whether some entry keeps the text of its line.
    bool hasRefusedLines() const;
    /// The text of each refused line once, in the order of the file, one a row: a file the
    /// import reads again once the lines are mended.
    QString refusedLinesText() const;
    /// Writes `refusedLinesText` in UTF-8 to \a path, as `saveLog` does.
    platform::Expected<void, Error> saveRefusedLines(const QString &path) const;

private:
    static platform::Expected<void, Error> write(const QString &path, const QString &text);

    QList<CSVLineIssue> m_issues;
};

} // namespace tarnwick
