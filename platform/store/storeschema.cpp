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

} // namespace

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
