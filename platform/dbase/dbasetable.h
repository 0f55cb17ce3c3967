#pragma once

#include "tarnwick_platform_export.h"

#include <platform/expected.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tarnwick::platform {

/// A dBase table (dBase III and its FoxPro and dBase IV kin) read whole into memory. Texts are
/// decoded by the table's language-driver byte; every length and offset of the file is checked,
/// so a damaged table is refused or gives fewer records, never a read past its end. Memo
/// columns are read from the table's memo file (".dbt" of dBase III and IV, ".fpt" of FoxPro),
/// and FoxPro's binary columns (integer, currency, double, date-time) give their values.
class TARNWICK_PLATFORM_EXPORT DbaseTable {
public:
    enum class Error { CantReadFile, DamagedHeader };

    struct Field {
        QString name;
        char type = 'C';
        int length = 0;
        int decimals = 0;
        /// From the start of a record, past the deletion flag.
        int offset = 0;
    };

    /// Opens the table and, when it has memo columns, the memo file of the same base name
    /// beside it (found without regard to case). A missing memo file leaves memos unread.
    static Expected<DbaseTable, Error> open(const QString &path);
    static Expected<DbaseTable, Error> fromData(const QByteArray &data,
                                                const QByteArray &memoData = {});

    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    /// The column's name up to its first NUL; none for an index outside the table.
    std::optional<QString> fieldName(int field) const;
    const std::vector<Field> &fields() const { return m_fields; }
    /// The records the file really holds: at most what the header says.
    int recordCount() const { return m_recordCount; }
    quint8 languageDriver() const { return m_languageDriver; }

    bool hasMemoFields() const;
    bool isDeleted(int record) const;
    bool isDateField(int field) const;
    bool isNumericField(int field) const;

    /// A date column's "YYYYMMDD" as local midnight, or a FoxPro date-time; none when blank or
    /// not a date.
    std::optional<QDateTime> dateTime(int record, int field) const;
    /// A numeric column's value; none when blank or not a number.
    std::optional<double> value(int record, int field) const;
    /// The raw text of a text, number, date or logical column, decoded; a memo column's text
    /// from the memo file; none for other kinds and for a memo that cannot be found.
    std::optional<QString> string(int record, int field) const;

private:
    DbaseTable() = default;
    /// The bytes of one cell; empty when the record or field is out of range.
    QByteArray cell(int record, int field) const;
    std::optional<QByteArray> memo(int record, int field) const;
    QString decode(const QByteArray &bytes) const;
    bool isVisualFoxPro() const;

    QByteArray m_data;
    std::vector<Field> m_fields;
    int m_headerLength = 0;
    int m_recordLength = 0;
    int m_recordCount = 0;
    quint8 m_version = 0;
    quint8 m_languageDriver = 0;
    QByteArray m_memoData;
    QByteArray m_encoding;
};

} // namespace tarnwick::platform
