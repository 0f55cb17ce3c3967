#pragma once

#include <QList>
#include <QString>

namespace tarnwick {

/// The text a drag of payment rows carries: a flag ("1" when every dragged payment is new),
/// then, when rows are dragged, a space and the ascending row numbers joined by ",".
class DraggingPaymentsInfo {
public:
    /// The drag type of payment rows.
    static QString pasteboardType();

    /// The value the drag source makes from its rows.
    static DraggingPaymentsInfo fromRows(bool isAllPaymentsNew, QList<int> rows);
    /// The value read from a drag's text (empty when the drag has none), trimmed first.
    static DraggingPaymentsInfo fromString(const QString &text);

    bool isAllPaymentsNew() const { return m_isAllPaymentsNew; }
    QString pasteboardString() const;
    /// The rows, ascending; pieces of a read text that are no row number are skipped.
    QList<int> rowIndexes() const;

private:
    bool m_isAllPaymentsNew = false;
    bool m_fromRows = false;
    QString m_string;
    QList<int> m_rows;
};

} // namespace tarnwick
