#pragma once

#include <QString>

namespace tarnwick::test {

/// Rewrites the b-tree of `table` in the closed SQLite file at `path` so that it points at the
/// same pages again and again, as a forged document may: the table's root and the next pages of
/// its own become interior pages whose every child pointer names the next of them, down to one
/// leaf. The schema and every other table stay as they were; a scan of the table reads that
/// leaf a number of times that grows with the power of the pages' cells. The table needs four
/// pages at least. Empty when done, else what stood in the way.
QString makeTableLoop(const QString &path, const QString &table);

} // namespace tarnwick::test
