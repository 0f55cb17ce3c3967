#pragma once

#include <QString>
#include <QtGlobal>

namespace tarnwick {

/// One entry of the CSV import's list of refused lines and warnings: what the user reads in the
/// window, in the summary and in the saved list.
struct CSVLineIssue {
    enum class Kind {
        /// The line did not become a payment at all.
        rejected,
        /// The line became a payment the bank would refuse as it stands: it is not imported.
        invalid,
        /// The payment is imported, but the order step will not take its execution date, or
        /// takes it only as late.
        executionDate,
        /// The document holds the same payment already.
        duplicate,
    };

    Kind kind = Kind::rejected;
    /// The index of the line in the file, from 0; -1 for a row about no one line.
    qint64 line = 0;
    QString text;
    /// The line as the file had it, for a line that was refused or made an incomplete payment;
    /// empty where the file's text is not known.
    QString source = {};

    bool isWarning() const { return kind == Kind::executionDate || kind == Kind::duplicate; }
    /// "Zeile 7: " and the text, marked as a warning where it is one; the line counts from 1.
    QString rowText() const;

    friend bool operator==(const CSVLineIssue &, const CSVLineIssue &) = default;
};

} // namespace tarnwick
