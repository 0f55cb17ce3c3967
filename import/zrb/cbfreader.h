#pragma once

#include <platform/dbase/dbasetable.h>
#include <platform/expected.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <variant>

namespace tarnwick {

/// Reads the records of one table of the ZRB data folder. A layout is a key enumeration whose
/// values index its column names; a column is found by its name without regard to case, and
/// of two columns of one name the later wins.
class CBFReader {
public:
    enum class Error { cantLoadFile };

    class Row {
    public:
        /// One value of a record: a trimmed, non-empty text, a number or a date.
        class Item {
        public:
            using Value = std::variant<QString, double, QDateTime>;
            Item(Value value)
                : m_value(std::move(value))
            {}

            const Value &value() const { return m_value; }
            /// The text; a number in its shortest form ("12.5", "100.0", "1e+16"); a date in
            /// UTC as "2019-03-31 22:00:00 +0000".
            QString stringValue() const;
            /// The number; a text only when it is a number as a whole, in the C locale.
            std::optional<double> numberValue() const;
            /// True for the text "t" or "y" in any case and for a number other than 0.
            bool flagValue() const;
            /// The date; none for texts and numbers.
            std::optional<QDateTime> dateValue() const;

            friend bool operator==(const Item &, const Item &) = default;

        private:
            Value m_value;
        };

        std::map<int, Item> dic;

        template<typename Key>
        const Item *value(Key key) const
        {
            const auto found = dic.find(static_cast<int>(key));
            return found == dic.end() ? nullptr : &found->second;
        }
        template<typename Key>
        std::optional<QString> text(Key key) const
        {
            const Item *item = value(key);
            return item ? std::optional<QString>(item->stringValue()) : std::nullopt;
        }
        template<typename Key>
        std::optional<double> number(Key key) const
        {
            const Item *item = value(key);
            return item ? item->numberValue() : std::nullopt;
        }
        template<typename Key>
        std::optional<bool> flag(Key key) const
        {
            const Item *item = value(key);
            return item ? std::optional<bool>(item->flagValue()) : std::nullopt;
        }
    };

    /// Opens the table at \a path and finds the columns of \a keyNames (the column name of each
    /// key, in key order).
    static platform::Expected<CBFReader, Error> open(const QString &path,
                                                     const QStringList &keyNames);

    /// The column index of each key the table has.
    const std::map<int, int> &fields() const { return m_fields; }

    /// Hands every record that is not marked deleted to \a handle, with its record index.
    void readRecords(const std::function<void(int recordIndex, const Row &row)> &handle) const;
    /// The row of one record, whether deleted or not.
    Row row(int recordIndex) const;
    int recordCount() const { return m_table.recordCount(); }

private:
    CBFReader(platform::DbaseTable table, QStringList keyNames);
    void readItem(int key, int record, std::map<int, Row::Item> &into) const;

    platform::DbaseTable m_table;
    QStringList m_keyNames;
    std::map<int, int> m_fields;
};

} // namespace tarnwick
