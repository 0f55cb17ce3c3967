#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

namespace tarnwick::testing {

/// Writes small dBase III tables for tests: a 32-byte header, 32-byte column descriptors ended
/// by 0x0D, records flagged ' ' or '*', and 0x1A at the end. Values are given as the bytes to
/// store: text columns are padded on the right, others on the left.
class DbaseWriter {
public:
    struct Column {
        QByteArray name;
        char type = 'C';
        int length = 10;
        int decimals = 0;
    };

    explicit DbaseWriter(std::vector<Column> columns, quint8 languageDriver = 0x03)
        : m_columns(std::move(columns))
        , m_languageDriver(languageDriver)
    {}

    /// The header's first byte: 0x03 dBase III, 0x83 with memo, 0x8B dBase IV with memo, 0xF5
    /// FoxPro with memo, 0x30 Visual FoxPro.
    DbaseWriter &setVersion(quint8 version)
    {
        m_version = version;
        return *this;
    }

    DbaseWriter &addRecord(const std::vector<QByteArray> &values, bool deleted = false)
    {
        QByteArray record(1, deleted ? '*' : ' ');
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const Column &column = m_columns[i];
            QByteArray value = i < values.size() ? values[i].left(column.length) : QByteArray();
            const QByteArray padding(column.length - value.size(), ' ');
            record += column.type == 'C' || column.type == 'L' ? value + padding : padding + value;
        }
        m_records.push_back(record);
        return *this;
    }

    QByteArray data() const
    {
        int recordLength = 1;
        for (const Column &column : m_columns)
            recordLength += column.length;
        const int headerLength = 32 + 32 * static_cast<int>(m_columns.size()) + 1;
        QByteArray out(32, '\0');
        out[0] = static_cast<char>(m_version);
        out[1] = 124;
        out[2] = 1;
        out[3] = 1;
        putLittleEndian(out, 4, static_cast<quint32>(m_records.size()), 4);
        putLittleEndian(out, 8, static_cast<quint32>(headerLength), 2);
        putLittleEndian(out, 10, static_cast<quint32>(recordLength), 2);
        out[29] = static_cast<char>(m_languageDriver);
        for (const Column &column : m_columns) {
            QByteArray descriptor(32, '\0');
            descriptor.replace(0, qMin<qsizetype>(column.name.size(), 10), column.name.left(10));
            descriptor[11] = column.type;
            descriptor[16] = static_cast<char>(column.length);
            descriptor[17] = static_cast<char>(column.decimals);
            out += descriptor;
        }
        out += '\x0D';
        for (const QByteArray &record : m_records)
            out += record;
        out += '\x1A';
        return out;
    }

    bool write(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data()) >= 0;
    }

private:
    static void putLittleEndian(QByteArray &out, int offset, quint32 value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }

    std::vector<Column> m_columns;
    quint8 m_languageDriver;
    quint8 m_version = 0x03;
    std::vector<QByteArray> m_records;
};

} // namespace tarnwick::testing
