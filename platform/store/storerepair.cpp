#include "storerepair.h"

#include "persistentstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <unordered_set>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {

const QStringList repairJournalSuffixes = {QString(), u"-journal"_s, u"-wal"_s, u"-shm"_s};

struct RepairDatabaseCloser {
    void operator()(sqlite3 *database) const { sqlite3_close_v2(database); }
};
using RepairDatabase = std::unique_ptr<sqlite3, RepairDatabaseCloser>;

struct RepairStatementFinalizer {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using RepairStatement = std::unique_ptr<sqlite3_stmt, RepairStatementFinalizer>;

struct SchemaEntry {
    QString type;
    QString name;
    QString sql;
};

// No URI parsing, no extensions, and the schema's own functions and views may do nothing a
// damaged or crafted file could turn against the user.
RepairDatabase openRepairDatabase(const QString &path)
{
    sqlite3 *handle = nullptr;
    const int code = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    RepairDatabase database(handle);
    if (code != SQLITE_OK)
        return {};
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    return database;
}

RepairStatement prepareRepairStatement(sqlite3 *database, const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(database, sql.toUtf8().constData(), -1, &statement, nullptr);
    return RepairStatement(statement);
}

bool executeRepairStatement(sqlite3 *database, const QString &sql)
{
    const RepairStatement statement = prepareRepairStatement(database, sql);
    if (!statement)
        return false;
    int code = SQLITE_ROW;
    while (code == SQLITE_ROW)
        code = sqlite3_step(statement.get());
    return code == SQLITE_DONE;
}

QString quotedRepairName(const QString &name)
{
    QString escaped = name;
    escaped.replace(u'"', u"\"\""_s);
    return u'"' + escaped + u'"';
}

std::vector<SchemaEntry> readSchema(sqlite3 *damaged)
{
    const QString query = u"SELECT type, name, sql FROM sqlite_schema "
                          "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND sql IS NOT NULL "
                          "ORDER BY type = 'index'"_s;
    RepairStatement statement = prepareRepairStatement(damaged, query);
    if (!statement) {
        // A schema line SQLite cannot parse makes every statement fail; this lets the others
        // be read.
        executeRepairStatement(damaged, u"PRAGMA writable_schema = ON"_s);
        statement = prepareRepairStatement(damaged, query);
    }
    std::vector<SchemaEntry> schema;
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
        const auto text = [&](int column) {
            return QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), column)));
        };
        schema.push_back({text(0), text(1), text(2)});
    }
    return schema;
}

// Only the first statement of a definition is prepared, as SQLite itself reads a schema: what a
// crafted file puts after its ";" is never looked at, let alone run.
bool createFromDefinition(sqlite3 *recovered, const SchemaEntry &entry)
{
    static const QRegularExpression table(u"\\A\\s*CREATE\\s+TABLE\\s"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression index(u"\\A\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression &expected = entry.type == u"table"_s ? table : index;
    if ((entry.type != u"table"_s && entry.type != u"index"_s) ||
        !expected.match(entry.sql).hasMatch())
        return false;
    const RepairStatement statement = prepareRepairStatement(recovered, entry.sql);
    return statement && sqlite3_step(statement.get()) == SQLITE_DONE;
}

// Copies rows in rowid order until the damage stops the read; returns whether it reached the end.
// `columns` names the columns to copy, quoted and joined; empty for all of them, in order.
bool copyRowsInOrder(sqlite3 *damaged, sqlite3 *recovered, const QString &table,
                     const QString &columns, const QString &order,
                     std::unordered_set<sqlite3_int64> &copied)
{
    const RepairStatement rows =
        prepareRepairStatement(damaged, u"SELECT _rowid_, %1 FROM %2 ORDER BY _rowid_ %3"_s.arg(
                                            columns.isEmpty() ? u"*"_s : columns, table, order));
    if (!rows)
        return false;
    const int count = sqlite3_column_count(rows.get()) - 1;
    QStringList parameters;
    for (int column = 0; column < count; ++column)
        parameters.append(u"?"_s);
    const RepairStatement insert = prepareRepairStatement(
        recovered, u"INSERT INTO %1 %2VALUES (%3)"_s.arg(
                       table, columns.isEmpty() ? QString() : u'(' + columns + u") "_s,
                       parameters.join(u',')));
    if (!insert)
        return false;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(rows.get())) == SQLITE_ROW) {
        if (!copied.insert(sqlite3_column_int64(rows.get(), 0)).second)
            return true;
        for (int column = 0; column < count; ++column)
            sqlite3_bind_value(insert.get(), column + 1,
                               sqlite3_column_value(rows.get(), column + 1));
        sqlite3_step(insert.get());
        sqlite3_reset(insert.get());
    }
    return code == SQLITE_DONE;
}

// What the damage hides of a table from the front may still be reached from the back. Whether
// any row of the table could be read.
bool copyRows(sqlite3 *damaged, sqlite3 *recovered, const QString &name,
              const QString &columns = {})
{
    const QString table = quotedRepairName(name);
    std::unordered_set<sqlite3_int64> copied;
    const bool whole = copyRowsInOrder(damaged, recovered, table, columns, u"ASC"_s, copied);
    if (!whole)
        copyRowsInOrder(damaged, recovered, table, columns, u"DESC"_s, copied);
    return whole || !copied.empty();
}

int recoverInto(sqlite3 *damaged, sqlite3 *recovered)
{
    const std::vector<SchemaEntry> schema = readSchema(damaged);
    int tables = 0;
    executeRepairStatement(recovered, u"BEGIN"_s);
    for (const SchemaEntry &entry : schema) {
        if (!createFromDefinition(recovered, entry) || entry.type != u"table"_s)
            continue;
        ++tables;
        copyRows(damaged, recovered, entry.name);
    }
    executeRepairStatement(recovered, u"COMMIT"_s);
    return tables;
}

QStringList columnsOf(sqlite3 *database, const QString &table)
{
    const RepairStatement statement =
        prepareRepairStatement(database, u"SELECT name FROM pragma_table_info(?1)"_s);
    QStringList columns;
    if (!statement)
        return columns;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(statement.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(statement.get()) == SQLITE_ROW)
        columns.append(QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0))));
    return columns;
}

// The fresh file has the model's tables already: each takes the rows of the damaged file's table
// of that name, in the columns both have. Whatever else the damaged file holds (its own tables,
// indexes, triggers, views, constraints) stays behind. The number of tables read.
int recoverIntoModel(sqlite3 *damaged, sqlite3 *recovered)
{
    QStringList tables;
    {
        const RepairStatement statement = prepareRepairStatement(
            recovered, u"SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite\\_%' ESCAPE '\\' AND name <> 'Z_METADATA'"_s);
        while (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
            tables.append(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0))));
    }
    const RepairStatement checkFirst =
        prepareRepairStatement(damaged, u"SELECT 1 FROM sqlite_schema"_s);
    if (!checkFirst)
        executeRepairStatement(damaged, u"PRAGMA writable_schema = ON"_s);
    int read = 0;
    executeRepairStatement(recovered, u"BEGIN"_s);
    for (const QString &table : std::as_const(tables)) {
        const QStringList available = columnsOf(damaged, table);
        QStringList shared;
        for (const QString &column : columnsOf(recovered, table)) {
            if (available.contains(column))
                shared.append(quotedRepairName(column));
        }
        if (!shared.isEmpty() && copyRows(damaged, recovered, table, shared.join(u',')))
            ++read;
    }
    executeRepairStatement(recovered, u"COMMIT"_s);
    return read;
}

bool isSound(sqlite3 *database)
{
    const RepairStatement check = prepareRepairStatement(database, u"PRAGMA quick_check"_s);
    return check && sqlite3_step(check.get()) == SQLITE_ROW &&
           qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0)), "ok") == 0;
}

bool copyRepairFile(const QString &from, const QString &to)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) ||
        !target.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size())
            return false;
    }
    return !source.error() && target.flush();
}

void removeWithJournals(const QString &path)
{
    for (const QString &suffix : repairJournalSuffixes)
        QFile::remove(path + suffix);
}

bool renameReplacing(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The journals belong to the damaged file and go with it; an older damaged copy of the same
// name is replaced. When the recovered file cannot take the name, the damaged one gets it back.
Expected<void, StoreRepair::Error> swapIn(const QString &store, const QString &corrupt,
                                          const QString &recovered)
{
    removeWithJournals(corrupt);
    for (const QString &suffix : repairJournalSuffixes) {
        if (QFileInfo::exists(store + suffix) && !renameReplacing(store + suffix, corrupt + suffix))
            return Unexpected(StoreRepair::Error::fileOperationFailed);
    }
    if (!renameReplacing(recovered, store)) {
        renameReplacing(corrupt, store);
        return Unexpected(StoreRepair::Error::fileOperationFailed);
    }
    return {};
}

// The recovered file takes the place of the user's: it gets its mode, and its owner and group
// where the system lets this process give them (a folder shared with others stays shared).
void takeModeAndOwner(const QString &original, const QString &recovered)
{
    struct stat status {};
    const QByteArray from = QFile::encodeName(original);
    const QByteArray to = QFile::encodeName(recovered);
    if (::stat(from.constData(), &status) != 0)
        return;
    // The owner first: changing it may clear the mode's set-id bits.
    if (::chown(to.constData(), status.st_uid, status.st_gid) != 0)
        (void)::chown(to.constData(), uid_t(-1), status.st_gid);
    (void)::chmod(to.constData(), status.st_mode & 07777);
}

} // namespace

Expected<void, StoreRepair::Error>
StoreRepair::repair(const QString &folder, const QString &name, const QString &corruptName,
                    std::shared_ptr<const ManagedObjectModel> model)
{
    const QDir directory(folder);
    const QString store = directory.absoluteFilePath(name);
    if (!QFileInfo(store).isFile())
        return Unexpected(Error::storeMissing);

    // The recovery reads a copy, so that the damaged file and its journals stay as they are
    // until something has been recovered.
    const QString pattern = directory.absoluteFilePath(u".tarnwick-repair-XXXXXX"_s);
    QTemporaryFile damagedCopy(pattern);
    QTemporaryFile recoveredFile(pattern);
    if (!damagedCopy.open() || !recoveredFile.open())
        return Unexpected(Error::fileOperationFailed);
    const QString damagedPath = damagedCopy.fileName();
    const QString recoveredPath = recoveredFile.fileName();
    damagedCopy.close();
    recoveredFile.close();
    const auto cleanUp = qScopeGuard([&] {
        removeWithJournals(damagedPath);
        removeWithJournals(recoveredPath);
    });
    for (const QString &suffix : repairJournalSuffixes) {
        if (QFileInfo::exists(store + suffix) &&
            !copyRepairFile(store + suffix, damagedPath + suffix))
            return Unexpected(Error::fileOperationFailed);
    }

    // With the model, the fresh file is made by the store as a new one would be: the damaged
    // file's schema is not looked at beyond its tables' names and columns.
    if (model && !PersistentStore::open(recoveredPath, model, PersistentStore::Kind::Document))
        return Unexpected(Error::fileOperationFailed);
    bool recovered = false;
    {
        const RepairDatabase damaged = openRepairDatabase(damagedPath);
        const RepairDatabase fresh = openRepairDatabase(recoveredPath);
        if (damaged && fresh) {
            // Documents keep a rollback journal, so the recovered file is complete on its own.
            executeRepairStatement(fresh.get(), u"PRAGMA journal_mode = DELETE"_s);
            const int tables = model ? recoverIntoModel(damaged.get(), fresh.get())
                                     : recoverInto(damaged.get(), fresh.get());
            recovered = tables > 0 && isSound(fresh.get());
        }
    }
    if (!recovered)
        return Unexpected(Error::nothingRecovered);
    takeModeAndOwner(store, recoveredPath);
    return swapIn(store, directory.absoluteFilePath(corruptName), recoveredPath);
}

} // namespace tarnwick::platform
