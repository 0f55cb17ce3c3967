#pragma once

class QTextDocument;

namespace tarnwick {

/// Moves every table row of \a document that its pages would cut in two onto the next page as
/// a whole, so that a printed payment's lines (its name, address, account) stay together. Qt
/// moves a row only when not even the first line of any of its cells fits; any other row it
/// cuts between lines. A row taller than most of a page is left to be cut. A row whose first
/// cell spans columns closes the rows above it, as a total does: it never stands on a page
/// without the last of them. Call once the document has its page size; the rows are kept apart
/// by padding the row above them, so the document is laid out for that page size only.
void keepTableRowsWhole(QTextDocument &document);

} // namespace tarnwick
