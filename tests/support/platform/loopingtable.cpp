#include "loopingtable.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

namespace {

struct Closer {
    void operator()(sqlite3 *database) const { sqlite3_close_v2(database); }
};

struct Layout {
    qint64 pageSize = 0;
    qint64 reserved = 0;
    /// The root first, then the table's other pages in the order SQLite walks them.
    QList<qint64> pages;
};

QString readLayout(const QString &path, const QString &table, Layout &layout)
{
    sqlite3 *handle = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                       SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, Closer> database(handle);
    if (opened != SQLITE_OK)
        return u"cannot open the file"_s;
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = "SELECT (SELECT page_size FROM pragma_page_size), pageno, pagetype "
                           "FROM dbstat WHERE name = ?1 AND pagetype <> 'overflow' "
                           "ORDER BY path";
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(handle));
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        layout.pageSize = sqlite3_column_int64(statement, 0);
        layout.pages.append(sqlite3_column_int64(statement, 1));
    }
    sqlite3_finalize(statement);
    return {};
}

} // namespace

QString makeTableLoop(const QString &path, const QString &table)
{
    Layout layout;
    if (const QString error = readLayout(path, table, layout); !error.isEmpty())
        return error;
    // The root, at least two levels of interior pages below it, and the leaf they all lead to.
    if (layout.pages.size() < 4)
        return u"the table has fewer than four pages"_s;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return u"cannot write the file"_s;
    file.seek(20);
    layout.reserved = static_cast<unsigned char>(file.read(1).at(0));
    // Up to ten interior levels: SQLite walks twenty at most, and the count of reads is the
    // cells per page to the power of the levels already at three.
    const qsizetype levels = std::min<qsizetype>(layout.pages.size() - 1, 10);
    const qint64 usable = layout.pageSize - layout.reserved;
    // A cell is a four-byte child page and its key as a two-byte varint; each has a two-byte
    // pointer in the array after the twelve bytes of the page's header.
    constexpr qint64 cellSize = 6;
    const qint64 cells = std::min<qint64>((usable - 12) / (cellSize + 2), 16000);
    for (qsizetype level = 0; level < levels; ++level) {
        const qint64 child = layout.pages.at(level + 1);
        QByteArray page(layout.pageSize, '\0');
        const qint64 contentStart = usable - cells * cellSize;
        page[0] = '\x05';
        qToBigEndian<quint16>(quint16(cells), page.data() + 3);
        qToBigEndian<quint16>(quint16(contentStart), page.data() + 5);
        qToBigEndian<quint32>(quint32(child), page.data() + 8);
        for (qint64 cell = 0; cell < cells; ++cell) {
            const qint64 offset = contentStart + cell * cellSize;
            qToBigEndian<quint16>(quint16(offset), page.data() + 12 + 2 * cell);
            qToBigEndian<quint32>(quint32(child), page.data() + offset);
            // The keys rise from 128 up, each a varint of two bytes.
            const qint64 key = 128 + cell;
            page[offset + 4] = char(0x80 | (key >> 7));
            page[offset + 5] = char(key & 0x7f);
        }
        if (!file.seek((layout.pages.at(level) - 1) * layout.pageSize) ||
            file.write(page) != page.size())
            return u"cannot write the file"_s;
    }
    return file.flush() ? QString() : u"cannot write the file"_s;
}

} // namespace tarnwick::test
