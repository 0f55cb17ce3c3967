#include "sqliteconnection.h"

#include "storevalue.h"

#include "../decimal.h"

#include <QDateTime>
#include <QTimeZone>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform::sqlite {

namespace {

sqlite3_destructor_type transientData()
{
    return reinterpret_cast<sqlite3_destructor_type>(static_cast<intptr_t>(-1));
}

QString argumentText(sqlite3_value *value)
{
    const auto *text = static_cast<const void *>(sqlite3_value_text16(value));
    const int bytes = sqlite3_value_bytes16(value);
    return QString(static_cast<const QChar *>(text), bytes / 2);
}

// tw_text(operation, options, left, right): the text operators of predicates, evaluated by
// the same code as in memory. NULL on either side is false.
void textFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[2]) == SQLITE_NULL ||
        sqlite3_value_type(arguments[3]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto operation = storevalue::TextOperation(sqlite3_value_int(arguments[0]));
    const int options = sqlite3_value_int(arguments[1]);
    sqlite3_result_int(context,
                       storevalue::textOperation(operation, options, argumentText(arguments[2]),
                                                 argumentText(arguments[3])));
}

// tw_fold(text, options): the folded form used for IN with [c]/[d].
void foldFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QString folded =
        storevalue::foldText(argumentText(arguments[0]), sqlite3_value_int(arguments[1]));
    sqlite3_result_text16(context, folded.constData(), int(folded.size() * 2), transientData());
}

void deletePattern(void *pattern)
{
    delete static_cast<QRegularExpression *>(pattern);
}

// tw_matches(text, pattern, options): whole-string match, compiled once per statement.
void matchesFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL ||
        sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const int options = sqlite3_value_int(arguments[2]);
    auto *pattern = static_cast<QRegularExpression *>(sqlite3_get_auxdata(context, 1));
    if (!pattern) {
        pattern =
            new QRegularExpression(storevalue::compilePattern(argumentText(arguments[1]), options));
        sqlite3_set_auxdata(context, 1, pattern, deletePattern);
        pattern = static_cast<QRegularExpression *>(sqlite3_get_auxdata(context, 1));
        if (!pattern) {
            sqlite3_result_int(context, 0);
            return;
        }
    }
    sqlite3_result_int(context,
                       storevalue::matchesPattern(*pattern, options, argumentText(arguments[0])));
}

// tw_deccmp(left, right): decimals stored as text, compared by value; NULL when either is.
void decimalCompareFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL ||
        sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto left = Decimal::fromString(argumentText(arguments[0]));
    const auto right = Decimal::fromString(argumentText(arguments[1]));
    if (!left || !right) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int(context, *left < *right ? -1 : (*right < *left ? 1 : 0));
}

} // namespace

Statement::Statement(sqlite3_stmt *statement)
    : m_statement(statement)
{}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

void Statement::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
}

void Statement::bindInt(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void Statement::bindText(int index, const QString &text)
{
    sqlite3_bind_text16(m_statement, index, text.constData(), int(text.size() * 2),
                        transientData());
}

void Statement::bindVariant(int index, const QVariant &value)
{
    if (!value.isValid()) {
        bindNull(index);
    } else if (storevalue::isDecimal(value)) {
        bindText(index, value.value<Decimal>().toString());
    } else {
        switch (value.metaType().id()) {
        case QMetaType::QString:
            bindText(index, value.toString());
            break;
        case QMetaType::QDateTime:
            bindInt(index, value.toDateTime().toMSecsSinceEpoch());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(m_statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            sqlite3_bind_blob(m_statement, index, bytes.constData(), int(bytes.size()),
                              transientData());
            break;
        }
        default:
            bindInt(index, value.toLongLong());
            break;
        }
    }
}

void Statement::bindValue(int index, const QVariant &value, AttributeType type)
{
    if (!value.isValid()) {
        bindNull(index);
        return;
    }
    switch (type) {
    case AttributeType::Variant:
        bindText(index, storevalue::encodeVariant(value));
        return;
    case AttributeType::Boolean:
        bindInt(index, value.toBool() ? 1 : 0);
        return;
    default:
        bindVariant(index, value);
        return;
    }
}

bool Statement::isBusy() const
{
    return sqlite3_stmt_busy(m_statement) != 0;
}

int Statement::step()
{
    return sqlite3_step(m_statement);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 Statement::columnInt(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString Statement::columnText(int column) const
{
    const auto *text = static_cast<const QChar *>(sqlite3_column_text16(m_statement, column));
    const int bytes = sqlite3_column_bytes16(m_statement, column);
    return QString(text, bytes / 2);
}

QVariant Statement::columnValue(int column, AttributeType type) const
{
    if (isNull(column))
        return {};
    switch (type) {
    case AttributeType::String:
        return columnText(column);
    case AttributeType::Date:
        return QDateTime::fromMSecsSinceEpoch(columnInt(column), Qt::UTC);
    case AttributeType::Decimal: {
        const auto decimal = Decimal::fromString(columnText(column));
        return decimal ? QVariant::fromValue(*decimal) : QVariant();
    }
    case AttributeType::Int16:
    case AttributeType::Int32:
    case AttributeType::Int64:
        return QVariant(columnInt(column));
    case AttributeType::Boolean:
        return QVariant(columnInt(column) != 0);
    case AttributeType::Double:
        return QVariant(sqlite3_column_double(m_statement, column));
    case AttributeType::Binary: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return QByteArray(data, sqlite3_column_bytes(m_statement, column));
    }
    case AttributeType::Variant:
        return storevalue::decodeVariant(columnText(column));
    }
    return {};
}

Connection::Connection(sqlite3 *database)
    : m_database(database)
{}

Connection::~Connection()
{
    m_statements.clear();
    sqlite3_close_v2(m_database);
}

Expected<std::unique_ptr<Connection>, StoreError> Connection::open(const QString &uri, int flags)
{
    sqlite3 *database = nullptr;
    const int code = sqlite3_open_v2(uri.toUtf8().constData(), &database,
                                     flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const QString message = database ? QString::fromUtf8(sqlite3_errmsg(database))
                                         : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_close_v2(database);
        return Unexpected(StoreError{StoreError::Code::OpenFailed, code & 0xff, message});
    }
    sqlite3_extended_result_codes(database, 0);
    sqlite3_busy_timeout(database, 5000);
    const int deterministic = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    sqlite3_create_function16(database, u"tw_text", 4, deterministic, nullptr, textFunction,
                              nullptr, nullptr);
    sqlite3_create_function16(database, u"tw_fold", 2, deterministic, nullptr, foldFunction,
                              nullptr, nullptr);
    sqlite3_create_function16(database, u"tw_matches", 3, deterministic, nullptr, matchesFunction,
                              nullptr, nullptr);
    sqlite3_create_function16(database, u"tw_deccmp", 2, deterministic, nullptr,
                              decimalCompareFunction, nullptr, nullptr);
    return std::unique_ptr<Connection>(new Connection(database));
}

int Connection::execute(const QString &sql)
{
    return sqlite3_exec(m_database, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

Statement *Connection::prepare(const QString &sql)
{
    auto found = m_statements.find(sql);
    if (found != m_statements.end()) {
        found->second->reset();
        return found->second.get();
    }
    std::unique_ptr<Statement> owned = prepareOwned(sql);
    if (!owned)
        return nullptr;
    // Texts with varying numbers of parameters (IN lists) would grow the cache without end;
    // statements being stepped by a caller further up stay.
    if (m_statements.size() >= 256) {
        for (auto it = m_statements.begin(); it != m_statements.end();) {
            if (it->second->isBusy())
                ++it;
            else
                it = m_statements.erase(it);
        }
    }
    Statement *raw = owned.get();
    m_statements.emplace(sql, std::move(owned));
    return raw;
}

std::unique_ptr<Statement> Connection::prepareOwned(const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(m_database, utf8.constData(), int(utf8.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return std::make_unique<Statement>(statement);
}

int Connection::lastCode() const
{
    return sqlite3_errcode(m_database) & 0xff;
}

QString Connection::lastMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_database));
}

QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

} // namespace tarnwick::platform::sqlite
