/*
 * Wraps an in-memory SQLite database made from decrypted bytes. WindowsDatabase::open copies the
 * bytes into memory that SQLite owns, wipes the source, checks that the content can be read and
 * registers an SQL function; prepare then hands out WindowsQuery objects. A query is bound,
 * stepped with next until it gives false or an error, and read by column name in between, its
 * values belonging to the current row.
 */
#include "windowsdatabase.h"

#include "windowsdecrypter.h"

#include <sqlite3.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString windowsTableName(WindowsTable table)
{
    switch (table) {
    case WindowsTable::account:
        return u"Account"_s;
    case WindowsTable::payment:
        return u"Payment"_s;
    case WindowsTable::mandator:
        return u"Mandator"_s;
    case WindowsTable::accountPerMandator:
        return u"AccountPerMandator"_s;
    }
    return {};
}

// Goes through allWindowsTables, so a new table must be added there as well as to windowsTableName
// to be found.
std::optional<WindowsTable> windowsTableFromName(const QString &name)
{
    for (WindowsTable table : allWindowsTables())
        if (windowsTableName(table) == name)
            return table;
    return std::nullopt;
}

QList<WindowsTable> allWindowsTables()
{
    return {WindowsTable::account, WindowsTable::payment, WindowsTable::mandator,
            WindowsTable::accountPerMandator};
}

QString unaccented(const QString &text)
{
    // The decomposed form splits "é" into "e" and a combining accent, which the loop drops. A
    // letter without such a decomposition, like "ø", stays as it is.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar character : decomposed)
        if (character.category() != QChar::Mark_NonSpacing)
            folded.append(character);
    return folded.normalized(QString::NormalizationForm_C);
}

namespace {

void unaccentedFunction(sqlite3_context *context, int count, sqlite3_value **values)
{
    if (count < 1 || sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    if (sqlite3_value_type(values[0]) != SQLITE_TEXT) {
        sqlite3_result_error(context, "Expected string parameter", -1);
        return;
    }
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const QByteArray result =
        unaccented(QString::fromUtf8(bytes, sqlite3_value_bytes(values[0]))).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text at once, since result is gone when the function
    // returns.
    sqlite3_result_text(context, result.constData(), int(result.size()), SQLITE_TRANSIENT);
}

WindowsDatabaseError lastError(sqlite3 *database)
{
    // SQLite keeps only the state of the latest call on a connection, so this must follow the
    // failed call directly.
    return WindowsDatabaseError{sqlite3_errcode(database),
                                QString::fromUtf8(sqlite3_errmsg(database))};
}

} // namespace

WindowsQuery::WindowsQuery(sqlite3 *database, sqlite3_stmt *statement)
    : m_database(database)
    , m_statement(statement)
{
    const int count = sqlite3_column_count(statement);
    for (int index = 0; index < count; ++index) {
        const QString name = QString::fromUtf8(sqlite3_column_name(statement, index));
        // When two columns share a name, the first keeps it.
        if (!m_columns.contains(name))
            m_columns.insert(name, index);
    }
}

WindowsQuery::~WindowsQuery()
{
    sqlite3_finalize(m_statement);
}

void WindowsQuery::bindInt64(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void WindowsQuery::bindText(int index, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    sqlite3_bind_text(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

platform::Expected<bool, WindowsDatabaseError> WindowsQuery::next()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    return platform::Unexpected(lastError(m_database));
}

int WindowsQuery::column(const QString &name) const
{
    return m_columns.value(name, -1);
}

bool WindowsQuery::hasColumn(const QString &name) const
{
    return column(name) >= 0;
}

bool WindowsQuery::isNull(const QString &name) const
{
    const int index = column(name);
    return index < 0 || sqlite3_column_type(m_statement, index) == SQLITE_NULL;
}

std::optional<QString> WindowsQuery::text(const QString &name) const
{
    // Unknown names have index -1, which must not reach SQLite; isNull sorts them out together
    // with NULL.
    if (isNull(name))
        return std::nullopt;
    const int index = column(name);
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, index));
}

std::optional<qint64> WindowsQuery::integer(const QString &name) const
{
    if (isNull(name))
        return std::nullopt;
    // SQLite converts text here: "12" gives 12, and text without a leading number gives 0, which
    // flag reads as false.
    return sqlite3_column_int64(m_statement, column(name));
}

bool WindowsQuery::flag(const QString &name) const
{
    return integer(name).value_or(0) != 0;
}

bool WindowsQuery::isNumber(const QString &name) const
{
    const int index = column(name);
    if (index < 0)
        return false;
    const int type = sqlite3_column_type(m_statement, index);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

WindowsDatabase::WindowsDatabase(sqlite3 *database)
    : m_database(database)
{}

WindowsDatabase::~WindowsDatabase()
{
    // sqlite3_close_v2 puts off the closing until the last statement is finalised, so a query that
    // outlives this object can still release its own.
    sqlite3_close_v2(m_database);
}

std::unique_ptr<WindowsDatabase> WindowsDatabase::open(QByteArray &plain)
{
    sqlite3 *handle = nullptr;
    // Serialised: the import's steps take turns with the one connection on their own threads.
    if (sqlite3_open_v2(":memory:", &handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX |
                            SQLITE_OPEN_MEMORY,
                        nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle that has to be closed.
        sqlite3_close_v2(handle);
        cleanseBytes(plain);
        return nullptr;
    }
    std::unique_ptr<WindowsDatabase> database(new WindowsDatabase(handle));

    const auto size = sqlite3_int64(plain.size());
    // SQLite will free this buffer itself, so it has to come from its own allocator. The extra
    // byte keeps the request above zero for empty input, where a zero-size request would return
    // null and look like a lack of memory.
    auto *buffer = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(size) + 1));
    if (!buffer) {
        cleanseBytes(plain);
        return nullptr;
    }
    if (size > 0)
        std::memcpy(buffer, plain.constData(), size_t(size));
    // Wiped as soon as the copy exists, so the returns below need no wiping of their own.
    cleanseBytes(plain);
    // With FREEONCLOSE, SQLite frees the buffer even when this call fails; freeing it in the error
    // branch would do so twice.
    if (sqlite3_deserialize(handle, "main", buffer, size, size + 1,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) !=
        SQLITE_OK)
        return nullptr;
    // Sorts and temporary tables stay in memory too.
    if (sqlite3_exec(handle, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;

    // A wrong password whose padding happened to check out gives no database: the probe fails.
    for (WindowsTable table : allWindowsTables()) {
        auto probe =
            database->prepare(u"SELECT name FROM sqlite_master WHERE type='table' AND name=?"_s);
        if (!probe)
            return nullptr;
        (*probe)->bindText(1, windowsTableName(table));
        if (!(*probe)->next())
            return nullptr;
    }
    if (sqlite3_create_function_v2(handle, "UNACCENTED", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, unaccentedFunction, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        return nullptr;
    return database;
}

platform::Expected<std::unique_ptr<WindowsQuery>, WindowsDatabaseError>
WindowsDatabase::prepare(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    // The error is read under the connection's own lock, so another thread's cannot slip in.
    sqlite3_mutex_enter(sqlite3_db_mutex(m_database));
    const int result =
        sqlite3_prepare_v2(m_database, text.constData(), int(text.size()), &statement, nullptr);
    // Copied on success too, because it has to be read before the lock is released; it is used
    // only when result shows a failure.
    const WindowsDatabaseError error = lastError(m_database);
    sqlite3_mutex_leave(sqlite3_db_mutex(m_database));
    if (result != SQLITE_OK) {
        sqlite3_finalize(statement);
        return platform::Unexpected(error);
    }
    return std::unique_ptr<WindowsQuery>(new WindowsQuery(m_database, statement));
}

} // namespace tarnwick
