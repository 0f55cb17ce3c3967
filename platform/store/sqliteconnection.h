#pragma once

#include "storeerror.h"
#include "storemodel.h"

#include "../expected.h"

#include <QByteArray>
#include <QHash>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tarnwick::platform::sqlite {

// The thin layer over the sqlite3 C API that the store uses. SQL text is made only from model
// names; every value travels as a bound parameter.

/// A stored text read as the store reads every text: UTF-8 bytes, ASCII widened directly.
QString textFromUtf8(const char *text, int bytes);

class Statement {
public:
    explicit Statement(sqlite3_stmt *statement);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void reset();
    /// `reset` keeping the bound values: for a caller that binds every parameter anew anyway.
    void rewind();
    void bindNull(int index);
    void bindInt(int index, qint64 value);
    void bindText(int index, const QString &text);
    /// Binds a predicate constant: texts, numbers, dates (ms UTC), decimals (canonical text).
    void bindVariant(int index, const QVariant &value);
    /// Binds an attribute value the way its type stores it.
    void bindValue(int index, const QVariant &value, AttributeType type);
    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    bool isBusy() const;

    bool isNull(int column) const;
    qint64 columnInt(int column) const;
    QString columnText(int column) const;
    /// The column's text as stored, in UTF-8; valid until the statement steps or resets.
    QByteArrayView columnUtf8(int column) const;
    double columnDouble(int column) const;
    /// The column's bytes as stored; valid until the statement steps or resets.
    QByteArrayView columnBlob(int column) const;
    QVariant columnValue(int column, AttributeType type) const;

private:
    sqlite3_stmt *m_statement;
    /// The UTF-8 forms of bound texts, kept until the parameter is bound again.
    std::vector<QByteArray> m_texts;
};

class Connection {
public:
    /// The largest row any store reads or writes, in bytes; no row of the program's models
    /// comes near it.
    static constexpr int maximumRowBytes = 16 * 1024 * 1024;

    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    /// `uri` is a file name or an SQLite URI; the store's functions are registered.
    static Expected<std::unique_ptr<Connection>, StoreError> open(const QString &uri, int flags);

    /// Runs statements without parameters (pragmas, schema); the SQLite code or SQLITE_OK.
    int execute(const QString &sql);
    /// A statement kept for reuse, reset and unbound; null on failure (see `lastError()`).
    Statement *prepare(const QString &sql);
    /// A statement of the caller's own, for a run of steps during which the cache may drop
    /// others; null on failure.
    std::unique_ptr<Statement> prepareOwned(const QString &sql);
    /// The extended error code's primary part and message of the last failure.
    int lastCode() const;
    QString lastMessage() const;
    /// The system's error number of the file operation that failed last, as SQLite noted it.
    int lastSystemError() const;
    sqlite3 *handle() const { return m_database; }
    /// No transaction open and no statement stepping: nothing of one user's work is left that
    /// the next user would find.
    bool isIdle() const;

    /// Held around every use: an in-memory store shares one connection between contexts.
    std::recursive_mutex &mutex() { return m_mutex; }

private:
    explicit Connection(sqlite3 *database);

    sqlite3 *m_database;
    std::unordered_map<QString, std::unique_ptr<Statement>> m_statements;
    std::recursive_mutex m_mutex;
};

/// Quotes a model name for SQL; names are checked identifiers, the quotes keep keywords safe.
QString quoted(const QString &name);

/// A store file is data: nothing its schema holds may run when a connection reads or writes it.
/// Triggers and views stay off, functions in the schema only run when they are harmless, the
/// schema cannot be written as text, and no extension is ever loaded.
void runNothingTheFileHolds(sqlite3 *database);

} // namespace tarnwick::platform::sqlite
