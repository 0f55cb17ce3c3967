#pragma once

#include <platform/expected.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace tarnwick {

/// The tables of the Windows edition's database that the import relies on.
enum class WindowsTable { account, payment, mandator, accountPerMandator };

/// "Account", "Payment", "Mandator", "AccountPerMandator".
QString windowsTableName(WindowsTable table);
/// The table of an exact (case-sensitive) name; none for any other text.
std::optional<WindowsTable> windowsTableFromName(const QString &name);
/// Every table, in the order above.
QList<WindowsTable> allWindowsTables();

/// A failed statement of the Windows edition's database.
struct WindowsDatabaseError {
    int code = 0;
    QString message;

    friend bool operator==(const WindowsDatabaseError &, const WindowsDatabaseError &) = default;
};

/// One prepared statement; its columns are read by name. Used by one thread at a time.
class WindowsQuery {
public:
    ~WindowsQuery();
    WindowsQuery(const WindowsQuery &) = delete;
    WindowsQuery &operator=(const WindowsQuery &) = delete;

    void bindInt64(int index, qint64 value);
    void bindText(int index, const QString &text);

    /// True with a row at hand, false at the end.
    platform::Expected<bool, WindowsDatabaseError> next();

    bool hasColumn(const QString &name) const;
    /// NULL, or a name the row does not have.
    bool isNull(const QString &name) const;
    /// The value as text (numbers in SQLite's own text form); none for NULL or an unknown name.
    std::optional<QString> text(const QString &name) const;
    /// The value as integer; none for NULL or an unknown name.
    std::optional<qint64> integer(const QString &name) const;
    /// A non-zero integer; false for NULL or an unknown name.
    bool flag(const QString &name) const;
    /// Whether the value is stored as an integer or a real number.
    bool isNumber(const QString &name) const;

private:
    friend class WindowsDatabase;
    WindowsQuery(sqlite3 *database, sqlite3_stmt *statement);
    int column(const QString &name) const;

    sqlite3 *m_database;
    sqlite3_stmt *m_statement;
    QHash<QString, int> m_columns;
};

/// The decrypted database, opened in memory: no plain copy of it is ever written to disk. The
/// connection is serialised, so the steps of an import may use it from their threads in turn.
class WindowsDatabase {
public:
    ~WindowsDatabase();
    WindowsDatabase(const WindowsDatabase &) = delete;
    WindowsDatabase &operator=(const WindowsDatabase &) = delete;

    /// Takes the plain bytes (wiping the caller's copy), probes the four tables and registers
    /// "UNACCENTED". None when the bytes are not a database.
    static std::unique_ptr<WindowsDatabase> open(QByteArray &plain);

    platform::Expected<std::unique_ptr<WindowsQuery>, WindowsDatabaseError>
    prepare(const QString &sql);

private:
    explicit WindowsDatabase(sqlite3 *database);
    sqlite3 *m_database;
};

/// Folds diacritics away: "Zürich" gives "Zurich".
QString unaccented(const QString &text);

} // namespace tarnwick
