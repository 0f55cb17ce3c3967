#include "storerepair.h"

#include "confinedfilesystem.h"
#include "documentlock.h"
#include "persistentstore.h"
#include "sqliteconnection.h"
#include "storemodel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {

const QStringList repairJournalSuffixes = {QString(), u"-journal"_s, u"-wal"_s, u"-shm"_s};

// The repair's own files are hidden beside the store; their names carry a tag of the store's
// name, so that what one store's repair left is told from another's in the same folder.
const QString repairFileStart = u".tarnwick-repair-"_s;

QString repairTag(const QString &storeName)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(storeName.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// A new, empty file of the repair's beside the store, that only the user may read.
QString makeRepairFile(const QDir &directory, const QString &tag)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = directory.absoluteFilePath(
            repairFileStart + tag + u'-' +
            u"%1"_s.arg(qulonglong(QRandomGenerator::global()->generate()), 8, 16, QChar(u'0')));
        const int descriptor = ::open(QFile::encodeName(path).constData(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            ::close(descriptor);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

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
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                     sqlite::confinedfilesystem::name());
    RepairDatabase database(handle);
    if (code != SQLITE_OK)
        return {};
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // A row past the largest the store reads is refused before any of it is loaded, as at the
    // open: a name of hundreds of megabytes is neither read nor copied.
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, sqlite::Connection::maximumRowBytes);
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

/// Where the copy of the rows stands: what it has written, what it left out, and whether a write
/// failed, after which nothing more is written and the recovered file is of no use.
struct Copy {
    sqlite3 *damaged;
    sqlite3 *recovered;
    StoreRepair::Outcome outcome = {};
    bool writeFailed = false;
};

/// A column's text bound in the model, as SQL that is true for a row past it.
struct TableBounds {
    /// Empty when no column of the table has a bound.
    QString condition;
};

// A row the recovered file refuses for what it holds is left out; any other failure is the
// file's (a full disk, an I/O error) and ends the copy.
bool isRefusedRow(int code)
{
    return code == SQLITE_CONSTRAINT || code == SQLITE_MISMATCH || code == SQLITE_TOOBIG ||
           code == SQLITE_RANGE;
}

enum class Reading { whole, cutShort };

// Copies rows in rowid order until the damage stops the read. `columns` names the columns to
// copy, quoted and joined; empty for all of them, in order.
Reading copyRowsInOrder(Copy &copy, const QString &table, const QString &columns,
                        const TableBounds &bounds, const QString &order,
                        std::unordered_set<sqlite3_int64> &copied)
{
    const QString tooLong = bounds.condition.isEmpty() ? u"0"_s : bounds.condition;
    const RepairStatement rows = prepareRepairStatement(
        copy.damaged, u"SELECT _rowid_, %1, %2 FROM %3 ORDER BY _rowid_ %4"_s.arg(
                          tooLong, columns.isEmpty() ? u"*"_s : columns, table, order));
    if (!rows)
        return Reading::cutShort;
    const int count = sqlite3_column_count(rows.get()) - 2;
    QStringList parameters;
    for (int column = 0; column < count; ++column)
        parameters.append(u"?"_s);
    const RepairStatement insert = prepareRepairStatement(
        copy.recovered, u"INSERT INTO %1 %2VALUES (%3)"_s.arg(
                            table, columns.isEmpty() ? QString() : u'(' + columns + u") "_s,
                            parameters.join(u',')));
    if (!insert) {
        copy.writeFailed = true;
        return Reading::cutShort;
    }
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(rows.get())) == SQLITE_ROW) {
        // A row met again: the table's pages lead back to where they were.
        if (!copied.insert(sqlite3_column_int64(rows.get(), 0)).second)
            return Reading::cutShort;
        if (sqlite3_column_int(rows.get(), 1) != 0) {
            ++copy.outcome.leftOutRows;
            continue;
        }
        for (int column = 0; column < count; ++column)
            sqlite3_bind_value(insert.get(), column + 1,
                               sqlite3_column_value(rows.get(), column + 2));
        const int written = sqlite3_step(insert.get());
        sqlite3_reset(insert.get());
        if (written == SQLITE_DONE) {
            ++copy.outcome.copiedRows;
        } else if (isRefusedRow(written)) {
            ++copy.outcome.leftOutRows;
        } else {
            copy.writeFailed = true;
            return Reading::cutShort;
        }
    }
    // A row too large to read is one row left out; the rest of the table is read from its
    // other end, up to the same row, which is counted once.
    if (code == SQLITE_TOOBIG && order == u"ASC"_s)
        ++copy.outcome.leftOutRows;
    return code == SQLITE_DONE ? Reading::whole : Reading::cutShort;
}

// What the damage hides of a table from the front may still be reached from the back. Whether
// any row of the table could be read.
bool copyRows(Copy &copy, const QString &name, const QString &columns = {},
              const TableBounds &bounds = {})
{
    const QString table = quotedRepairName(name);
    std::unordered_set<sqlite3_int64> copied;
    const qint64 leftOutBefore = copy.outcome.leftOutRows;
    const Reading forward = copyRowsInOrder(copy, table, columns, bounds, u"ASC"_s, copied);
    if (forward == Reading::whole)
        return true;
    if (!copy.writeFailed)
        copyRowsInOrder(copy, table, columns, bounds, u"DESC"_s, copied);
    copy.outcome.tablesCutShort.append(name);
    return !copied.empty() || copy.outcome.leftOutRows > leftOutBefore;
}

bool beginCopy(Copy &copy)
{
    if (executeRepairStatement(copy.recovered, u"BEGIN"_s))
        return true;
    copy.writeFailed = true;
    return false;
}

// The end of the copy: committed only when every write went through.
void endCopy(Copy &copy)
{
    if (copy.writeFailed || !executeRepairStatement(copy.recovered, u"COMMIT"_s)) {
        copy.writeFailed = true;
        executeRepairStatement(copy.recovered, u"ROLLBACK"_s);
    }
}

int recoverInto(Copy &copy)
{
    const std::vector<SchemaEntry> schema = readSchema(copy.damaged);
    int tables = 0;
    if (!beginCopy(copy))
        return 0;
    for (const SchemaEntry &entry : schema) {
        if (copy.writeFailed)
            break;
        if (!createFromDefinition(copy.recovered, entry) || entry.type != u"table"_s)
            continue;
        ++tables;
        copyRows(copy, entry.name);
    }
    endCopy(copy);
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

// The bounds the model sets its texts, by table and column: the same as the open checks, so
// that the recovered file opens.
QHash<QString, QHash<QString, qsizetype>> textBoundsOf(const ManagedObjectModel &model)
{
    QHash<QString, QHash<QString, qsizetype>> bounds;
    for (const EntityDescription *root : model.rootEntities()) {
        for (const EntityDescription *entity : root->family()) {
            for (const PropertyDescription *property : entity->properties()) {
                if (property->isAttribute() &&
                    property->storage == PropertyDescription::Storage::Column &&
                    property->maximumLength > 0)
                    bounds[root->name()].insert(property->column, property->maximumLength);
            }
        }
    }
    return bounds;
}

// The fresh file has the model's tables already: each takes the rows of the damaged file's table
// of that name, in the columns both have. Whatever else the damaged file holds (its own tables,
// indexes, triggers, views, constraints) stays behind. The number of tables read.
int recoverIntoModel(Copy &copy, const ManagedObjectModel &model)
{
    QStringList tables;
    {
        const RepairStatement statement = prepareRepairStatement(
            copy.recovered, u"SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT "
                            "LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> 'Z_METADATA'"_s);
        while (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
            tables.append(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0))));
    }
    const RepairStatement checkFirst =
        prepareRepairStatement(copy.damaged, u"SELECT 1 FROM sqlite_schema"_s);
    if (!checkFirst)
        executeRepairStatement(copy.damaged, u"PRAGMA writable_schema = ON"_s);
    const QHash<QString, QHash<QString, qsizetype>> bounds = textBoundsOf(model);
    int read = 0;
    if (!beginCopy(copy))
        return 0;
    for (const QString &table : std::as_const(tables)) {
        if (copy.writeFailed)
            break;
        const QStringList available = columnsOf(copy.damaged, table);
        QStringList shared;
        QStringList tooLong;
        const QHash<QString, qsizetype> tableBounds = bounds.value(table);
        for (const QString &column : columnsOf(copy.recovered, table)) {
            if (!available.contains(column))
                continue;
            shared.append(quotedRepairName(column));
            if (const qsizetype bound = tableBounds.value(column); bound > 0)
                tooLong.append(u"length(%1) > %2"_s.arg(quotedRepairName(column)).arg(bound));
        }
        if (shared.isEmpty()) {
            copy.outcome.tablesCutShort.append(table);
            continue;
        }
        if (copyRows(copy, table, shared.join(u','), {tooLong.join(u" OR "_s)}))
            ++read;
    }
    endCopy(copy);
    return read;
}

bool isSound(sqlite3 *database)
{
    const RepairStatement check = prepareRepairStatement(database, u"PRAGMA quick_check"_s);
    return check && sqlite3_step(check.get()) == SQLITE_ROW &&
           qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0)), "ok") == 0;
}

enum class Found { regular, missing, notRegular, failed };

// One of the files the repair copies, opened for reading as it is found.
struct RepairSource {
    Found state = Found::missing;
    int descriptor = -1;
    qint64 size = 0;
    /// The disk space the file takes. A file that takes none is all holes, however long.
    qint64 allocated = 0;

    RepairSource() = default;
    RepairSource(const RepairSource &) = delete;
    RepairSource &operator=(const RepairSource &) = delete;
    ~RepairSource()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

// Opens only a regular file that is itself at `from`: a link is not followed, and a FIFO or a
// device is not read (opened without blocking, then refused).
void openRepairSource(const QString &from, RepairSource &source)
{
    source.descriptor =
        ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (source.descriptor < 0) {
        source.state =
            errno == ENOENT ? Found::missing : (errno == ELOOP ? Found::notRegular : Found::failed);
        return;
    }
    struct stat status {};
    if (::fstat(source.descriptor, &status) != 0)
        source.state = Found::failed;
    else if (!S_ISREG(status.st_mode))
        source.state = Found::notRegular;
    else
        source.state = Found::regular;
    source.size = status.st_size;
    source.allocated = qint64(status.st_blocks) * 512;
}

quint32 bigEndian(const unsigned char *bytes, int count)
{
    quint32 value = 0;
    for (int index = 0; index < count; ++index)
        value = (value << 8) | bytes[index];
    return value;
}

// What the pages of a store hold by its header: page count × page size. None when the header
// does not say, as SQLite then reads by the file's size: a count is valid only when the file's
// change counter matches the one stored with it; and none when it counts pages the file does not
// have, which SQLite never writes.
std::optional<qint64> pagesHold(const RepairSource &store)
{
    unsigned char header[100] = {};
    if (::pread(store.descriptor, header, sizeof header, 0) != ssize_t(sizeof header) ||
        std::memcmp(header, "SQLite format 3", 16) != 0)
        return std::nullopt;
    qint64 pageSize = bigEndian(header + 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return std::nullopt;
    const quint32 pageCount = bigEndian(header + 28, 4);
    if (pageCount == 0 || bigEndian(header + 24, 4) != bigEndian(header + 92, 4) ||
        pageSize * pageCount > store.size)
        return std::nullopt;
    return pageSize * pageCount;
}

// A file or journal this much larger than the pages it belongs to was not written so by SQLite,
// whose journals hold at most the pages of one transaction besides a few headers; nor is one this
// much larger than the disk space it takes, as SQLite leaves no holes.
bool isFarLarger(qint64 size, qint64 pages)
{
    constexpr qint64 slack = 64 * 1024 * 1024;
    return size > 4 * pages + slack;
}

// Whether the folder can take `bytes` more, with a margin for SQLite's journal of its own.
bool hasRoomFor(const QString &folder, qint64 bytes)
{
    struct statvfs space {};
    if (::statvfs(QFile::encodeName(folder).constData(), &space) != 0)
        return true; // the writes are checked one by one anyway
    const qint64 margin = 4 * 1024 * 1024 + bytes / 8;
    return qint64(space.f_bavail) * qint64(space.f_frsize) >= bytes + margin;
}

// Copies the first `length` bytes of `source` into a new file that only the user may read.
bool copyRepairFile(const RepairSource &source, qint64 length, const QString &to)
{
    const int target = ::open(QFile::encodeName(to).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (target < 0)
        return false;
    const auto closeTarget = qScopeGuard([target] { ::close(target); });
    std::vector<char> chunk(1 << 20);
    for (qint64 offset = 0; offset < length;) {
        const auto wanted = std::size_t(std::min<qint64>(qint64(chunk.size()), length - offset));
        const ssize_t got = ::pread(source.descriptor, chunk.data(), wanted, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(target, chunk.data() + done, std::size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
        offset += got;
    }
    return ::fsync(target) == 0;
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

// Copies the store and its journals for the recovery to read: of the store no more than the
// pages its header counts where that count can be true, and otherwise, as of each journal, no
// more than the disk space it takes. A file stretched far past either, say to gigabytes of
// nothing, is refused, and nothing is written unless the folder has room for the copies and the
// recovered file.
Expected<void, StoreRepair::Error> copyDamaged(const QString &store, const QString &copy)
{
    RepairSource sources[4];
    for (qsizetype index = 0; index < repairJournalSuffixes.size(); ++index) {
        openRepairSource(store + repairJournalSuffixes.at(index), sources[index]);
        switch (sources[index].state) {
        case Found::regular:
            break;
        case Found::missing:
            if (index == 0)
                return Unexpected(StoreRepair::Error::storeMissing);
            break;
        case Found::notRegular:
            return Unexpected(StoreRepair::Error::notRegularFile);
        case Found::failed:
            return Unexpected(StoreRepair::Error::fileOperationFailed);
        }
    }
    // A journal or log whose claims neither it nor the file can account for was never followed:
    // the file is read as it lies, without it (and a log's index with the log). Both stay beside
    // the damaged file as they are.
    bool leftOut[4] = {};
    const QByteArray database = QFile::encodeName(store);
    using sqlite::confinedfilesystem::Companion;
    leftOut[1] =
        sources[1].state == Found::regular &&
        !sqlite::confinedfilesystem::claimsFit(
            database, QFile::encodeName(store + repairJournalSuffixes.at(1)), Companion::journal);
    leftOut[2] = leftOut[3] =
        sources[2].state == Found::regular &&
        !sqlite::confinedfilesystem::claimsFit(
            database, QFile::encodeName(store + repairJournalSuffixes.at(2)), Companion::log);
    const std::optional<qint64> pages = pagesHold(sources[0]);
    qint64 lengths[4] = {};
    qint64 total = 0;
    for (qsizetype index = 0; index < repairJournalSuffixes.size(); ++index) {
        const RepairSource &source = sources[index];
        if (source.state != Found::regular || leftOut[index])
            continue;
        if (pages && isFarLarger(source.size, *pages))
            return Unexpected(StoreRepair::Error::fileTooLarge);
        const qint64 length =
            index == 0 && pages ? *pages : std::min(source.size, source.allocated);
        if (isFarLarger(index == 0 && pages ? *pages : source.size, source.allocated))
            return Unexpected(StoreRepair::Error::fileTooLarge);
        lengths[index] = length;
        total += length;
    }
    // The copy, and a recovered file no larger than it.
    if (!hasRoomFor(QFileInfo(copy).absolutePath(), 2 * total))
        return Unexpected(StoreRepair::Error::notEnoughSpace);
    for (qsizetype index = 0; index < repairJournalSuffixes.size(); ++index) {
        const RepairSource &source = sources[index];
        if (source.state != Found::regular || leftOut[index])
            continue;
        if (!copyRepairFile(source, lengths[index], copy + repairJournalSuffixes.at(index)))
            return Unexpected(StoreRepair::Error::fileOperationFailed);
    }
    return {};
}

} // namespace

Expected<StoreRepair::Outcome, StoreRepair::Error>
StoreRepair::repair(const QString &folder, const QString &name, const QString &corruptName,
                    std::shared_ptr<const ManagedObjectModel> model)
{
    const QDir directory(folder);
    const QString store = directory.absoluteFilePath(name);
    struct stat status {};
    if (::lstat(QFile::encodeName(store).constData(), &status) != 0)
        return Unexpected(Error::storeMissing);
    // Checked before the lock is taken, which would follow a link.
    if (!S_ISREG(status.st_mode))
        return Unexpected(Error::notRegularFile);
    // Another program writing into the file would go on writing into the damaged one once it is
    // renamed, and its edits would be lost; no open for writing starts while the repair runs.
    DocumentLock::Error why = DocumentLock::Error::failed;
    const std::unique_ptr<DocumentLock> lock = DocumentLock::acquire(store, &why);
    if (!lock)
        return Unexpected(why == DocumentLock::Error::heldElsewhere ? Error::heldElsewhere
                                                                    : Error::fileOperationFailed);
    removeLeftovers(store);

    // The recovery reads a copy, so that the damaged file and its journals stay as they are
    // until something has been recovered.
    const QString tag = repairTag(name);
    const QString damagedPath = makeRepairFile(directory, tag);
    const QString recoveredPath =
        damagedPath.isEmpty() ? QString() : makeRepairFile(directory, tag);
    const auto cleanUp = qScopeGuard([&] {
        if (!damagedPath.isEmpty())
            removeWithJournals(damagedPath);
        if (!recoveredPath.isEmpty())
            removeWithJournals(recoveredPath);
    });
    if (recoveredPath.isEmpty())
        return Unexpected(Error::fileOperationFailed);
    if (auto copied = copyDamaged(store, damagedPath); !copied)
        return Unexpected(copied.error());

    // With the model, the fresh file is made by the store as a new one would be: the damaged
    // file's schema is not looked at beyond its tables' names and columns.
    if (model && !PersistentStore::open(recoveredPath, model, PersistentStore::Kind::Document))
        return Unexpected(Error::fileOperationFailed);
    int tables = 0;
    bool sound = false;
    Outcome outcome;
    {
        const RepairDatabase damaged = openRepairDatabase(damagedPath);
        const RepairDatabase fresh = openRepairDatabase(recoveredPath);
        if (!damaged || !fresh)
            return Unexpected(Error::nothingRecovered);
        // Documents keep a rollback journal, so the recovered file is complete on its own.
        if (!executeRepairStatement(fresh.get(), u"PRAGMA journal_mode = DELETE"_s))
            return Unexpected(Error::writeFailed);
        Copy copy{damaged.get(), fresh.get()};
        tables = model ? recoverIntoModel(copy, *model) : recoverInto(copy);
        if (copy.writeFailed)
            return Unexpected(Error::writeFailed);
        outcome = copy.outcome;
        sound = isSound(fresh.get());
    }
    if (tables == 0 || !sound)
        return Unexpected(Error::nothingRecovered);
    takeModeAndOwner(store, recoveredPath);
    if (auto swapped = swapIn(store, directory.absoluteFilePath(corruptName), recoveredPath);
        !swapped)
        return Unexpected(swapped.error());
    return outcome;
}

void StoreRepair::removeLeftovers(const QString &path)
{
    const QFileInfo store(path);
    const QDir directory = store.absoluteDir();
    const QString journals = u"(-journal|-wal|-shm)?\\z"_s;
    const QRegularExpression own(u"\\A"_s + QRegularExpression::escape(repairFileStart) +
                                 repairTag(store.fileName()) + u"-[0-9a-f]{8}"_s + journals);
    // What a repair of an earlier build left: it did not tag its files, and no repair names its
    // files so any more.
    const QRegularExpression untagged(u"\\A"_s + QRegularExpression::escape(repairFileStart) +
                                      u"[A-Za-z0-9]{6}"_s + journals);
    const QStringList entries = directory.entryList(
        {repairFileStart + u'*'}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        if (!own.match(entry).hasMatch() && !untagged.match(entry).hasMatch())
            continue;
        const QByteArray leftover = QFile::encodeName(directory.absoluteFilePath(entry));
        struct stat status {};
        // A link is removed by neither name nor target; nor is anything but a regular file.
        if (::lstat(leftover.constData(), &status) == 0 && S_ISREG(status.st_mode))
            ::unlink(leftover.constData());
    }
}

} // namespace tarnwick::platform
