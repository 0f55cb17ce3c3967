#include "storeschema.h"

#include "sqliteconnection.h"
#include "storemodel.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick::platform::storeschema {

namespace {

const QString metadataTableName = u"Z_METADATA"_s;
const QString metadataTableSQL = u"CREATE TABLE Z_METADATA (key TEXT PRIMARY KEY, value TEXT)"_s;

QString schemaColumnType(const PropertyDescription &property)
{
    if (!property.isAttribute())
        return u"INTEGER"_s;
    switch (property.type) {
    case AttributeType::String:
    case AttributeType::Decimal:
    case AttributeType::Variant:
        return u"TEXT"_s;
    case AttributeType::Date:
    case AttributeType::Day:
    case AttributeType::Int16:
    case AttributeType::Int32:
    case AttributeType::Int64:
    case AttributeType::Boolean:
        return u"INTEGER"_s;
    case AttributeType::Double:
        return u"REAL"_s;
    case AttributeType::Binary:
        return u"BLOB"_s;
    }
    return u"TEXT"_s;
}

struct SchemaColumn {
    QString name;
    /// The column's definition in the table's CREATE statement.
    QString definition;
};

struct SchemaIndex {
    QString name;
    QString sql;
    /// The quoted column of the index of a relationship's column; empty for the others.
    QString relationshipColumn = {};
};

struct SchemaTable {
    QString name;
    std::vector<SchemaColumn> columns;
    std::vector<SchemaIndex> indexes;
    /// The columns a one-column index of the store's own form may cover.
    QSet<QString> indexable;

    /// The CREATE statement with the columns in the order given.
    QString sql(const std::vector<const SchemaColumn *> &order) const
    {
        QStringList definitions;
        for (const SchemaColumn *column : order)
            definitions.append(column->definition);
        return u"CREATE TABLE %1 (%2)"_s.arg(sqlite::quoted(name), definitions.join(u", "_s));
    }
    QString sql() const
    {
        std::vector<const SchemaColumn *> order;
        for (const SchemaColumn &column : columns)
            order.push_back(&column);
        return sql(order);
    }
    const SchemaColumn *column(const QString &columnName) const
    {
        for (const SchemaColumn &candidate : columns) {
            if (candidate.name == columnName)
                return &candidate;
        }
        return nullptr;
    }
};

QString schemaIndexSQL(const QString &name, const QString &table, const QString &column)
{
    return u"CREATE INDEX %1 ON %2 (%3)"_s.arg(sqlite::quoted(name), sqlite::quoted(table), column);
}

/// The index of a table's entity column.
QString entityIndexName(const QString &table)
{
    return u"Z_"_s + table + u"_Z_ENT"_s;
}

/// The tables of a model as the store makes them: one per inheritance root, then the join
/// tables; each with its indexes.
std::vector<SchemaTable> schemaTablesOf(const ManagedObjectModel &model)
{
    std::vector<SchemaTable> tables;
    for (const EntityDescription *root : model.rootEntities()) {
        SchemaTable table{
            root->name(),
            {{u"Z_PK"_s, u"Z_PK INTEGER PRIMARY KEY"_s}, {u"Z_ENT"_s, u"Z_ENT INTEGER NOT NULL"_s}},
            {},
            {}};
        const QString zEnt = entityIndexName(root->name());
        table.indexes.push_back({zEnt, schemaIndexSQL(zEnt, root->name(), u"Z_ENT"_s)});
        QSet<const PropertyDescription *> seen;
        QStringList indexed;
        QSet<QString> relationshipColumns;
        for (const EntityDescription *entity : root->family()) {
            for (const PropertyDescription *property : entity->properties()) {
                if (property->storage != PropertyDescription::Storage::Column ||
                    seen.contains(property))
                    continue;
                seen.insert(property);
                table.columns.push_back({property->column, sqlite::quoted(property->column) + u' ' +
                                                               schemaColumnType(*property)});
                if (!property->orderColumn.isEmpty())
                    table.columns.push_back(
                        {property->orderColumn,
                         sqlite::quoted(property->orderColumn) + u" INTEGER"_s});
                table.indexable.insert(property->column);
                if (property->indexed)
                    indexed.append(property->column);
                if (property->indexed && property->isRelationship())
                    relationshipColumns.insert(property->column);
            }
        }
        for (const QString &column : std::as_const(indexed)) {
            const QString name = u"Z_"_s + root->name() + u'_' + column;
            table.indexes.push_back(
                {name, schemaIndexSQL(name, root->name(), sqlite::quoted(column)),
                 relationshipColumns.contains(column) ? sqlite::quoted(column) : QString()});
        }
        tables.push_back(std::move(table));
    }
    QSet<QString> joinTables;
    for (const EntityDescription *entity : model.entities()) {
        for (const PropertyDescription *property : entity->properties()) {
            if (property->owner != entity ||
                property->storage != PropertyDescription::Storage::JoinTable ||
                joinTables.contains(property->joinTable))
                continue;
            joinTables.insert(property->joinTable);
            SchemaTable table{property->joinTable,
                              {{u"Z_SRC"_s, u"Z_SRC INTEGER NOT NULL"_s},
                               {u"Z_DST"_s, u"Z_DST INTEGER NOT NULL"_s},
                               {u"Z_POS"_s, u"Z_POS INTEGER"_s}},
                              {},
                              {}};
            for (const QString &side : {u"SRC"_s, u"DST"_s}) {
                const QString name = property->joinTable + u'_' + side;
                table.indexes.push_back(
                    {name, schemaIndexSQL(name, property->joinTable, u"Z_"_s + side)});
            }
            tables.push_back(std::move(table));
        }
    }
    return tables;
}

StoreError foreignSchema(const QString &what)
{
    return {StoreError::Code::ForeignSchema, 0, what};
}

struct FileSchemaEntry {
    QString type;
    QString name;
    QString table;
    QString sql;
    bool hasSQL = false;
};

Expected<std::vector<FileSchemaEntry>, StoreError> readSchemaEntries(sqlite::Connection &connection)
{
    const std::unique_ptr<sqlite::Statement> statement =
        connection.prepareOwned(u"SELECT type, name, tbl_name, sql FROM sqlite_schema"_s);
    if (!statement)
        return Unexpected(StoreError{StoreError::Code::OpenFailed, connection.lastCode(),
                                     connection.lastMessage()});
    std::vector<FileSchemaEntry> entries;
    int code;
    while ((code = statement->step()) == SQLITE_ROW) {
        entries.push_back({statement->columnText(0), statement->columnText(1),
                           statement->columnText(2), statement->columnText(3),
                           !statement->isNull(3)});
    }
    if (code != SQLITE_DONE)
        return Unexpected(StoreError{StoreError::Code::OpenFailed, connection.lastCode(),
                                     connection.lastMessage()});
    return entries;
}

/// The file's columns of a table, in their order, with what SQLite says of each.
struct FileSchemaColumn {
    QString name;
    /// 0 for an ordinary column; a generated or hidden one is never the store's.
    qint64 hidden = 0;
};

Expected<std::vector<FileSchemaColumn>, StoreError>
fileSchemaColumns(sqlite::Connection &connection, const QString &table)
{
    const std::unique_ptr<sqlite::Statement> statement =
        connection.prepareOwned(u"SELECT name, hidden FROM pragma_table_xinfo(?1)"_s);
    if (!statement)
        return Unexpected(StoreError{StoreError::Code::OpenFailed, connection.lastCode(),
                                     connection.lastMessage()});
    statement->bindText(1, table);
    std::vector<FileSchemaColumn> columns;
    int code;
    while ((code = statement->step()) == SQLITE_ROW)
        columns.push_back({statement->columnText(0), statement->columnInt(1)});
    if (code != SQLITE_DONE)
        return Unexpected(StoreError{StoreError::Code::OpenFailed, connection.lastCode(),
                                     connection.lastMessage()});
    return columns;
}

// The file may list the model's columns in another order: the table's statement is made again
// in the file's order and must then be the store's to the letter, which leaves no room for a
// constraint, a default, a collation or a generated column.
Expected<void, StoreError> checkSchemaTable(sqlite::Connection &connection,
                                            const SchemaTable &expected,
                                            const FileSchemaEntry &entry)
{
    const auto columns = fileSchemaColumns(connection, entry.name);
    if (!columns)
        return Unexpected(columns.error());
    if (columns->size() != expected.columns.size())
        return Unexpected(foreignSchema(u"table %1"_s.arg(entry.name)));
    std::vector<const SchemaColumn *> order;
    for (const FileSchemaColumn &column : *columns) {
        const SchemaColumn *known = expected.column(column.name);
        if (!known || column.hidden != 0)
            return Unexpected(foreignSchema(u"table %1"_s.arg(entry.name)));
        order.push_back(known);
    }
    if (!entry.hasSQL || entry.sql != expected.sql(order))
        return Unexpected(foreignSchema(u"table %1"_s.arg(entry.name)));
    return {};
}

bool isSchemaIndex(const SchemaTable &table, const FileSchemaEntry &entry)
{
    if (!entry.hasSQL)
        return false;
    for (const SchemaIndex &index : table.indexes) {
        if (index.name == entry.name)
            return index.sql == entry.sql;
    }
    // A one-column index in the store's form: the model may have asked for it once.
    for (const QString &column : table.indexable) {
        const QString name = u"Z_"_s + table.name + u'_' + column;
        if (entry.name == name)
            return entry.sql == schemaIndexSQL(name, table.name, sqlite::quoted(column));
    }
    return false;
}

/// The tables SQLite makes itself in a file: AUTOINCREMENT's counters and ANALYZE's statistics.
bool isSQLiteTable(const QString &name)
{
    static const QStringList own = {u"sqlite_sequence"_s, u"sqlite_stat1"_s, u"sqlite_stat2"_s,
                                    u"sqlite_stat3"_s, u"sqlite_stat4"_s};
    return own.contains(name, Qt::CaseInsensitive);
}

} // namespace

QStringList creationStatements(const ManagedObjectModel &model, Indexes indexes)
{
    QStringList statements{metadataTableSQL};
    for (const SchemaTable &table : schemaTablesOf(model)) {
        statements.append(table.sql());
        for (const SchemaIndex &index : table.indexes) {
            if (indexes == Indexes::ForRelationships && index.name == entityIndexName(table.name))
                continue;
            // SQLite reads through such an index for "column = ?" alone, which is all the store
            // asks of it; the rows that refer to nothing are most of a table and not in it.
            if (indexes == Indexes::ForRelationships && !index.relationshipColumn.isEmpty()) {
                statements.append(index.sql + u" WHERE "_s + index.relationshipColumn +
                                  u" IS NOT NULL"_s);
                continue;
            }
            statements.append(index.sql);
        }
    }
    return statements;
}

QStringList leftOutIndexStatements(const ManagedObjectModel &model)
{
    QStringList statements;
    for (const SchemaTable &table : schemaTablesOf(model)) {
        for (const SchemaIndex &index : table.indexes) {
            if (index.name == entityIndexName(table.name)) {
                statements.append(index.sql);
            } else if (!index.relationshipColumn.isEmpty()) {
                // The store in memory has this index over the rows that refer to something only.
                statements.append(u"DROP INDEX "_s + sqlite::quoted(index.name));
                statements.append(index.sql);
            }
        }
    }
    return statements;
}

Expected<void, StoreError> check(sqlite::Connection &connection, const ManagedObjectModel &model)
{
    const auto entries = readSchemaEntries(connection);
    if (!entries)
        return Unexpected(entries.error());
    const std::vector<SchemaTable> tables = schemaTablesOf(model);
    QHash<QString, const SchemaTable *> byName;
    for (const SchemaTable &table : tables)
        byName.insert(table.name, &table);
    QSet<QString> found;
    for (const FileSchemaEntry &entry : *entries) {
        if (entry.type == u"table"_s) {
            // SQLite's own tables (counters, statistics) hold no SQL that runs; any other name
            // of theirs is a table SQLite would never make.
            if (isSQLiteTable(entry.name))
                continue;
            if (entry.name == metadataTableName) {
                if (!entry.hasSQL || entry.sql != metadataTableSQL)
                    return Unexpected(foreignSchema(u"table %1"_s.arg(entry.name)));
                found.insert(entry.name);
                continue;
            }
            const SchemaTable *table = byName.value(entry.name);
            if (!table)
                return Unexpected(foreignSchema(u"table %1"_s.arg(entry.name)));
            if (auto checked = checkSchemaTable(connection, *table, entry); !checked)
                return checked;
            found.insert(entry.name);
        } else if (entry.type == u"index"_s) {
            // The metadata's primary key is the one index SQLite makes itself.
            if (!entry.hasSQL && entry.table == metadataTableName &&
                entry.name == u"sqlite_autoindex_Z_METADATA_1"_s)
                continue;
            const SchemaTable *table = byName.value(entry.table);
            if (!table || !isSchemaIndex(*table, entry))
                return Unexpected(foreignSchema(u"index %1"_s.arg(entry.name)));
        } else {
            return Unexpected(foreignSchema(entry.type + u' ' + entry.name));
        }
    }
    if (!found.contains(metadataTableName))
        return Unexpected(foreignSchema(u"no table %1"_s.arg(metadataTableName)));
    for (const SchemaTable &table : tables) {
        if (!found.contains(table.name))
            return Unexpected(foreignSchema(u"no table %1"_s.arg(table.name)));
    }
    return {};
}

namespace {

/// The most bytes a row of `table` holds, as the table's pages tell without reading a row; none
/// when SQLite cannot tell.
std::optional<qint64> largestRowBytes(sqlite::Connection &connection, const QString &table)
{
    // Called as a table-valued function, the name can only mean SQLite's own page statistics.
    const std::unique_ptr<sqlite::Statement> statement =
        connection.prepareOwned(u"SELECT max(mx_payload) FROM dbstat('main', 1) WHERE name = ?"_s);
    if (!statement)
        return std::nullopt;
    statement->bindText(1, table);
    if (statement->step() != SQLITE_ROW || statement->isNull(0))
        return std::nullopt;
    return statement->columnInt(0);
}

/// The deepest SQLite walks a b-tree (BTCURSOR_MAX_DEPTH).
constexpr int deepestTree = 20;

StoreError corruptFile(const QString &what)
{
    return {StoreError::Code::OpenFailed, SQLITE_CORRUPT, what};
}

quint32 bigEndian(const unsigned char *bytes, int size)
{
    quint32 value = 0;
    for (int at = 0; at < size; ++at)
        value = (value << 8) | bytes[at];
    return value;
}

/// Reads through SQLite's own handle of the file, so that no second descriptor of it is opened
/// and closed (which would drop the locks SQLite holds on it).
class PageReader {
public:
    explicit PageReader(sqlite3_file *file)
        : m_file(file)
    {}
    bool read(void *into, qint64 size, qint64 offset) const
    {
        return m_file->pMethods->xRead(m_file, into, int(size), offset) == SQLITE_OK;
    }

private:
    sqlite3_file *m_file;
};

struct PageLayout {
    qint64 pageSize = 0;
    qint64 pageCount = 0;
    qint64 usable = 0;
};

std::optional<qint64> pragmaNumber(sqlite::Connection &connection, const QString &pragma)
{
    const std::unique_ptr<sqlite::Statement> statement =
        connection.prepareOwned(u"PRAGMA "_s + pragma);
    if (!statement || statement->step() != SQLITE_ROW)
        return std::nullopt;
    return statement->columnInt(0);
}

/// From every root down, each page once: an interior page's children are read after it, a leaf
/// only by its type. The file's own header stands before the first page's.
Expected<void, StoreError> walkTrees(const PageReader &reader, const PageLayout &layout,
                                     const std::vector<qint64> &roots)
{
    std::vector<bool> reached(std::size_t(layout.pageCount) + 1, false);
    std::vector<std::pair<qint64, int>> waiting;
    for (const qint64 root : roots)
        waiting.emplace_back(root, 1);
    std::vector<unsigned char> page(std::size_t(layout.pageSize));
    while (!waiting.empty()) {
        const auto [number, depth] = waiting.back();
        waiting.pop_back();
        if (number < 1 || number > layout.pageCount || depth > deepestTree)
            return Unexpected(corruptFile(u"page %1 out of the file's trees"_s.arg(number)));
        if (reached[std::size_t(number)])
            return Unexpected(corruptFile(u"page %1 reached twice"_s.arg(number)));
        reached[std::size_t(number)] = true;
        const qint64 start = (number - 1) * layout.pageSize;
        const qint64 header = number == 1 ? 100 : 0;
        unsigned char type = 0;
        if (!reader.read(&type, 1, start + header))
            return Unexpected(corruptFile(u"page %1 unreadable"_s.arg(number)));
        // 13 and 10: table and index leaves; 5 and 2: the interior pages.
        if (type == 13 || type == 10)
            continue;
        if (type != 5 && type != 2)
            return Unexpected(corruptFile(u"page %1 of no tree"_s.arg(number)));
        if (!reader.read(page.data(), layout.pageSize, start))
            return Unexpected(corruptFile(u"page %1 unreadable"_s.arg(number)));
        const unsigned char *bytes = page.data() + header;
        const qint64 cells = bigEndian(bytes + 3, 2);
        const qint64 pointersEnd = header + 12 + 2 * cells;
        if (pointersEnd > layout.usable)
            return Unexpected(corruptFile(u"page %1 too full"_s.arg(number)));
        for (qint64 cell = 0; cell < cells; ++cell) {
            const qint64 offset = bigEndian(bytes + 12 + 2 * cell, 2);
            if (offset < pointersEnd || offset + 4 > layout.usable)
                return Unexpected(corruptFile(u"page %1 cell out of place"_s.arg(number)));
            waiting.emplace_back(bigEndian(page.data() + offset, 4), depth + 1);
        }
        waiting.emplace_back(bigEndian(bytes + 8, 4), depth + 1);
    }
    return {};
}

/// The same count of pages through SQLite's page statistics, for a file whose newest pages may
/// lie in its write-ahead log: the statistics read them there, one row a page, and the walk
/// stops one page past those the file has.
Expected<void, StoreError> countStatisticsPages(sqlite::Connection &connection, qint64 pageCount)
{
    const std::unique_ptr<sqlite::Statement> statement =
        connection.prepareOwned(u"SELECT count(*) FROM (SELECT 1 FROM dbstat('main') LIMIT ?1)"_s);
    if (!statement)
        return Unexpected(StoreError{StoreError::Code::OpenFailed, connection.lastCode(),
                                     connection.lastMessage()});
    statement->bindInt(1, pageCount + 1);
    if (statement->step() != SQLITE_ROW)
        return Unexpected(StoreError{StoreError::Code::OpenFailed, connection.lastCode(),
                                     connection.lastMessage()});
    if (statement->columnInt(0) > pageCount)
        return Unexpected(corruptFile(u"pages reached twice"_s));
    return {};
}

Expected<void, StoreError> checkPagesInTransaction(sqlite::Connection &connection)
{
    std::vector<qint64> roots{1};
    {
        const std::unique_ptr<sqlite::Statement> statement =
            connection.prepareOwned(u"SELECT rootpage FROM sqlite_schema WHERE rootpage > 0"_s);
        if (!statement)
            return Unexpected(StoreError{StoreError::Code::OpenFailed, connection.lastCode(),
                                         connection.lastMessage()});
        int code;
        while ((code = statement->step()) == SQLITE_ROW)
            roots.push_back(statement->columnInt(0));
        if (code != SQLITE_DONE)
            return Unexpected(StoreError{StoreError::Code::OpenFailed, connection.lastCode(),
                                         connection.lastMessage()});
    }
    PageLayout layout;
    const std::optional<qint64> pageSize = pragmaNumber(connection, u"page_size"_s);
    const std::optional<qint64> pageCount = pragmaNumber(connection, u"page_count"_s);
    if (!pageSize || !pageCount || *pageSize < 512)
        return Unexpected(StoreError{StoreError::Code::OpenFailed, connection.lastCode(),
                                     connection.lastMessage()});
    layout.pageSize = *pageSize;
    layout.pageCount = *pageCount;
    sqlite3_file *file = nullptr;
    const bool inLog = [&] {
        const std::unique_ptr<sqlite::Statement> mode =
            connection.prepareOwned(u"PRAGMA journal_mode"_s);
        return !mode || mode->step() != SQLITE_ROW || mode->columnText(0) == u"wal"_s;
    }();
    if (inLog ||
        sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) !=
            SQLITE_OK ||
        !file || !file->pMethods)
        return countStatisticsPages(connection, layout.pageCount);
    const PageReader reader(file);
    unsigned char reserved = 0;
    if (!reader.read(&reserved, 1, 20))
        return Unexpected(corruptFile(u"header unreadable"_s));
    layout.usable = layout.pageSize - reserved;
    return walkTrees(reader, layout, roots);
}

} // namespace

Expected<void, StoreError> checkPages(sqlite::Connection &connection)
{
    // The pages are read in one read transaction: no other process commits in between.
    if (connection.execute(u"BEGIN"_s) != SQLITE_OK)
        return Unexpected(StoreError{StoreError::Code::OpenFailed, connection.lastCode(),
                                     connection.lastMessage()});
    auto checked = checkPagesInTransaction(connection);
    connection.execute(u"COMMIT"_s);
    return checked;
}

Expected<void, StoreError> checkTextLengths(sqlite::Connection &connection,
                                            const ManagedObjectModel &model)
{
    for (const EntityDescription *root : model.rootEntities()) {
        std::vector<const PropertyDescription *> bounded;
        QStringList conditions;
        QSet<const PropertyDescription *> seen;
        for (const EntityDescription *entity : root->family()) {
            for (const PropertyDescription *property : entity->properties()) {
                if (!property->isAttribute() ||
                    property->storage != PropertyDescription::Storage::Column ||
                    seen.contains(property))
                    continue;
                seen.insert(property);
                if (property->maximumLength > 0) {
                    bounded.push_back(property);
                } else if (property->type == AttributeType::String ||
                           property->type == AttributeType::Binary ||
                           property->type == AttributeType::Variant) {
                    // Never true: the cast makes SQLite load the value, and so refuse a row
                    // too large to read here rather than at the first fetch.
                    conditions.append(
                        u"length(CAST(%1 AS BLOB)) > %2"_s.arg(sqlite::quoted(property->column))
                            .arg(sqlite::Connection::maximumRowBytes));
                }
            }
        }
        if (bounded.empty() && conditions.isEmpty())
            continue;
        // A text has at most as many characters as bytes, and no more bytes than its row: when
        // the largest row of the table is within the smallest bound, no row needs reading.
        qint64 smallestBound = conditions.isEmpty() ? std::numeric_limits<qint64>::max()
                                                    : sqlite::Connection::maximumRowBytes;
        for (const PropertyDescription *property : bounded)
            smallestBound = std::min(smallestBound, qint64(property->maximumLength));
        if (const std::optional<qint64> largest = largestRowBytes(connection, root->name());
            largest && *largest <= smallestBound)
            continue;
        QStringList cases;
        for (std::size_t i = 0; i < bounded.size(); ++i) {
            const QString condition = u"length(%1) > %2"_s.arg(sqlite::quoted(bounded[i]->column))
                                          .arg(bounded[i]->maximumLength);
            conditions.append(condition);
            cases.append(u"WHEN %1 THEN %2"_s.arg(condition).arg(i));
        }
        cases.append(u"ELSE -1"_s);
        const QString selected = bounded.empty() ? u"-1"_s : u"CASE %1 END"_s.arg(cases.join(u' '));
        const QString sql = u"SELECT %1 FROM %2 WHERE %3 LIMIT 1"_s.arg(
            selected, sqlite::quoted(root->name()), conditions.join(u" OR "_s));
        const std::unique_ptr<sqlite::Statement> statement = connection.prepareOwned(sql);
        if (!statement)
            return Unexpected(StoreError{StoreError::Code::OpenFailed, connection.lastCode(),
                                         connection.lastMessage()});
        const int code = statement->step();
        if (code == SQLITE_ROW) {
            const qint64 index = statement->columnInt(0);
            if (index < 0 || std::size_t(index) >= bounded.size())
                return Unexpected(StoreError{StoreError::Code::TextTooLong, 0, root->name()});
            const PropertyDescription *property = bounded[std::size_t(index)];
            return Unexpected(StoreError{StoreError::Code::TextTooLong, 0,
                                         property->owner->name() + u'.' + property->name});
        }
        // A row too large for SQLite to read holds a text far past every bound.
        if (code == SQLITE_TOOBIG)
            return Unexpected(
                StoreError{StoreError::Code::TextTooLong, SQLITE_TOOBIG, root->name()});
        if (code != SQLITE_DONE)
            return Unexpected(StoreError{StoreError::Code::OpenFailed, connection.lastCode(),
                                         connection.lastMessage()});
    }
    return {};
}

} // namespace tarnwick::platform::storeschema
