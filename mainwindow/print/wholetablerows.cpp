#include "wholetablerows.h"

#include <QAbstractTextDocumentLayout>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tarnwick {

namespace {

/// Where the text of one table row lies on the document's long strip of pages.
struct RowExtent {
    QTextTable *table = nullptr;
    int row = 0;
    qreal top = 0;
    qreal bottom = 0;
    /// A row that closes the rows above it, as a total does: its first cell spans columns.
    bool closes = false;
};

/// A row taller than this share of a page cannot be kept whole with any room to spare.
constexpr qreal tallestWholeRow = 0.8;

void addLines(const QTextDocument &document, const QTextTableCell &cell, qreal &top, qreal &bottom)
{
    const QAbstractTextDocumentLayout *layout = document.documentLayout();
    const QTextBlock last = cell.lastCursorPosition().block();
    for (QTextBlock block = cell.firstCursorPosition().block(); block.isValid();
         block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        const QTextLayout *lines = block.layout();
        for (int index = 0; lines && index < lines->lineCount(); ++index) {
            const QTextLine line = lines->lineAt(index);
            top = std::min(top, box.top() + line.y());
            bottom = std::max(bottom, box.top() + line.y() + line.height());
        }
        if (block == last)
            break;
    }
}

void collectRows(const QTextDocument &document, QTextFrame *frame, QList<RowExtent> &rows)
{
    for (QTextFrame *child : frame->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(child);
        if (!table) {
            collectRows(document, child, rows);
            continue;
        }
        for (int row = 0; row < table->rows(); ++row) {
            qreal top = qInf();
            qreal bottom = -qInf();
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                // A cell over several rows belongs to none of them alone.
                if (cell.row() == row && cell.column() == column && cell.rowSpan() == 1)
                    addLines(document, cell, top, bottom);
            }
            if (top <= bottom)
                rows.append({table, row, top, bottom, table->cellAt(row, 0).columnSpan() > 1});
        }
    }
}

/// Pads the bottom of the row above \a row by \a distance, which drops \a row onto the next page.
void padRowAbove(QTextTable &table, int row, qreal distance)
{
    for (int column = 0; column < table.columns(); ++column) {
        QTextTableCell above = table.cellAt(row - 1, column);
        if (above.row() + above.rowSpan() != row || above.column() != column)
            continue;
        QTextTableCellFormat format = above.format().toTableCellFormat();
        format.setBottomPadding(format.bottomPadding() + distance);
        above.setFormat(format);
    }
}

/// Starts \a table on a new page, together with the heading right above it.
void startOnNewPage(QTextTable &table)
{
    const QTextBlock first = table.document()->findBlock(table.firstPosition());
    const QTextBlock before = first.previous();
    if (before.isValid() && before.blockFormat().headingLevel() > 0) {
        QTextBlockFormat format;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(before).mergeBlockFormat(format);
        return;
    }
    QTextFrameFormat format = table.frameFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    table.setFrameFormat(format);
}

/// The row to move onto the next page so that a closing row (a total) does not stand on a page
/// without any row it closes: the last row above it, when the two and the closing rows between
/// them would fit on one page; none when every closing row shares a page with such a row.
std::optional<RowExtent> rowLeavingClosingRowAlone(const QList<RowExtent> &rows, qreal pageHeight)
{
    std::optional<RowExtent> closed;
    for (const RowExtent &row : rows) {
        if (closed && closed->table != row.table)
            closed.reset();
        if (!row.closes) {
            if (row.row >= row.table->format().headerRowCount())
                closed = row;
            continue;
        }
        if (!closed)
            continue;
        const qreal closedPage = std::floor(closed->top / pageHeight);
        if (std::floor(row.top / pageHeight) != closedPage &&
            row.bottom - closed->top <= pageHeight * tallestWholeRow)
            return closed;
    }
    return std::nullopt;
}

} // namespace

void keepTableRowsWhole(QTextDocument &document)
{
    const qreal pageHeight = document.pageSize().height();
    if (!(pageHeight > 0) || pageHeight >= std::numeric_limits<int>::max() / 2)
        return;
    // Every row moved moves all below it. The moves of one pass are foreseen from a single
    // layout; what the foresight missed is found by the next. Each pass moves at least one row
    // down for good, so the passes end.
    QList<const QTextTable *> broken;
    while (true) {
        QList<RowExtent> rows;
        collectRows(document, document.rootFrame(), rows);
        QList<std::pair<RowExtent, qreal>> pads;
        QTextTable *breakBefore = nullptr;
        qreal moved = 0;
        for (const RowExtent &row : std::as_const(rows)) {
            const qreal top = row.top + moved;
            const qreal bottom = row.bottom + moved;
            const qreal firstPage = std::floor(top / pageHeight);
            if (std::floor(bottom / pageHeight) == firstPage ||
                bottom - top > pageHeight * tallestWholeRow)
                continue;
            // The first row of a table, or the first under its heading rows, takes the table
            // along: Qt moves a table whose first row starts on the next page as a whole, and
            // a row above it that is padded would keep its padding there.
            if (row.row <= row.table->format().headerRowCount()) {
                // Once on a page of its own, a table that is still cut cannot be helped.
                if (broken.contains(row.table))
                    continue;
                breakBefore = row.table;
                broken.append(row.table);
                break;
            }
            // Past the page's bottom, where Qt puts the row at the top of the next page.
            const qreal distance = (firstPage + 1) * pageHeight - top + 1;
            pads.append({row, distance});
            moved += distance;
        }
        // Once every row is whole, a total left alone on a page takes the last payment along.
        if (pads.isEmpty() && !breakBefore) {
            const std::optional<RowExtent> row = rowLeavingClosingRowAlone(rows, pageHeight);
            if (!row)
                return;
            if (row->row <= row->table->format().headerRowCount()) {
                if (broken.contains(row->table))
                    return;
                breakBefore = row->table;
                broken.append(row->table);
            } else {
                pads.append(
                    {*row, (std::floor(row->top / pageHeight) + 1) * pageHeight - row->top + 1});
            }
        }
        // One change for the layout, not one per cell.
        QTextCursor edit(&document);
        edit.beginEditBlock();
        for (const auto &[row, distance] : std::as_const(pads))
            padRowAbove(*row.table, row.row, distance);
        if (breakBefore)
            startOnNewPage(*breakBefore);
        edit.endEditBlock();
    }
}

} // namespace tarnwick
