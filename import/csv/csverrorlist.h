#pragma once

#include "csvpaymentsreading.h"

#include <platform/expected.h>

#include <QList>
#include <QString>

namespace tarnwick {

/// The rejected lines of a CSV file as the error list shows them and as its log keeps them.
class CSVErrorList {
public:
    enum class Error { NotWritable };

    explicit CSVErrorList(QList<CSVLineError> errors = {});

    const QList<CSVLineError> &errors() const { return m_errors; }
    qsizetype rowCount() const { return m_errors.size(); }
    /// "Line 3: " and the reason; the line number counts from 1.
    QString rowText(qsizetype row) const;
    static QString rowText(const CSVLineError &entry);
    /// The row texts joined by line feeds, without one after the last row.
    QString logText() const;
    /// Writes the log in UTF-8 to \a path, replacing the file only once it is written whole.
    platform::Expected<void, Error> saveLog(const QString &path) const;

private:
    QList<CSVLineError> m_errors;
};

} // namespace tarnwick
