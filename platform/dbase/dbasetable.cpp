#include "dbasetable.h"

#include <QDate>
#include <QFile>
#include <QStringDecoder>
#include <QTime>

namespace tarnwick::platform {

using namespace Qt::StringLiterals;

namespace {

constexpr int FileHeaderSize = 32;
constexpr int DescriptorSize = 32;
constexpr char HeaderTerminator = 0x0D;
constexpr char DeletedFlag = '*';

quint32 littleEndian32(const QByteArray &data, int offset)
{
    const auto byte = [&](int i) {
        return static_cast<quint32>(static_cast<quint8>(data[offset + i]));
    };
    return byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
}

quint16 littleEndian16(const QByteArray &data, int offset)
{
    return static_cast<quint16>(static_cast<quint8>(data[offset]) |
                                (static_cast<quint8>(data[offset + 1]) << 8));
}

/// The code page a language-driver byte names; tables without one were written on Windows.
QByteArray encodingForDriver(quint8 driver)
{
    switch (driver) {
    case 0x01:
        return "IBM437"_ba;
    case 0x02:
        return "IBM850"_ba;
    default:
        return "windows-1252"_ba;
    }
}

} // namespace

Expected<DbaseTable, DbaseTable::Error> DbaseTable::open(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unexpected(Error::CantReadFile);
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Unexpected(Error::CantReadFile);
    return fromData(data);
}

Expected<DbaseTable, DbaseTable::Error> DbaseTable::fromData(const QByteArray &data)
{
    if (data.size() < FileHeaderSize)
        return Unexpected(Error::DamagedHeader);
    DbaseTable table;
    table.m_data = data;
    const quint32 declaredRecords = littleEndian32(data, 4);
    table.m_headerLength = littleEndian16(data, 8);
    table.m_recordLength = littleEndian16(data, 10);
    table.m_languageDriver = static_cast<quint8>(data[29]);
    table.m_encoding = encodingForDriver(table.m_languageDriver);
    if (table.m_headerLength < FileHeaderSize + 1 || table.m_headerLength > data.size() ||
        table.m_recordLength < 1)
        return Unexpected(Error::DamagedHeader);

    int position = FileHeaderSize;
    int offset = 1;
    while (position + DescriptorSize <= table.m_headerLength &&
           data[position] != HeaderTerminator) {
        Field field;
        const QByteArray rawName = data.mid(position, 11);
        const qsizetype end = rawName.indexOf('\0');
        field.name = QString::fromLatin1(end < 0 ? rawName : rawName.left(end));
        field.type = static_cast<char>(data[position + 11]);
        field.length = static_cast<quint8>(data[position + 16]);
        field.decimals = static_cast<quint8>(data[position + 17]);
        // Some writers keep the high byte of a long text column's width in the decimal count.
        if (field.type == 'C' && field.decimals > 0 &&
            offset + field.length + field.decimals * 256 <= table.m_recordLength) {
            field.length += field.decimals * 256;
            field.decimals = 0;
        }
        field.offset = offset;
        offset += field.length;
        if (offset > table.m_recordLength)
            return Unexpected(Error::DamagedHeader);
        table.m_fields.push_back(field);
        position += DescriptorSize;
    }

    const qsizetype available = (data.size() - table.m_headerLength) / table.m_recordLength;
    table.m_recordCount =
        static_cast<int>(std::min<qsizetype>({available, qsizetype(declaredRecords), INT_MAX}));
    return table;
}

std::optional<QString> DbaseTable::fieldName(int field) const
{
    if (field < 0 || field >= fieldCount())
        return std::nullopt;
    return m_fields[static_cast<size_t>(field)].name;
}

bool DbaseTable::isDeleted(int record) const
{
    if (record < 0 || record >= m_recordCount)
        return false;
    return m_data[m_headerLength + qsizetype(record) * m_recordLength] == DeletedFlag;
}

bool DbaseTable::isDateField(int field) const
{
    return field >= 0 && field < fieldCount() && m_fields[static_cast<size_t>(field)].type == 'D';
}

bool DbaseTable::isNumericField(int field) const
{
    if (field < 0 || field >= fieldCount())
        return false;
    const char type = m_fields[static_cast<size_t>(field)].type;
    return type == 'N' || type == 'F';
}

QByteArray DbaseTable::cell(int record, int field) const
{
    if (record < 0 || record >= m_recordCount || field < 0 || field >= fieldCount())
        return {};
    const Field &descriptor = m_fields[static_cast<size_t>(field)];
    const qsizetype start = m_headerLength + qsizetype(record) * m_recordLength + descriptor.offset;
    return m_data.mid(start, descriptor.length);
}

std::optional<QDateTime> DbaseTable::dateTime(int record, int field) const
{
    if (!isDateField(field))
        return std::nullopt;
    const QByteArray text = cell(record, field).trimmed();
    if (text.size() != 8)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    const QDate date(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

std::optional<double> DbaseTable::value(int record, int field) const
{
    if (!isNumericField(field))
        return std::nullopt;
    const QByteArray text = cell(record, field).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<QString> DbaseTable::string(int record, int field) const
{
    if (record < 0 || record >= m_recordCount || field < 0 || field >= fieldCount())
        return std::nullopt;
    switch (m_fields[static_cast<size_t>(field)].type) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
        break;
    default:
        return std::nullopt;
    }
    QStringDecoder decoder(m_encoding.constData());
    if (!decoder.isValid())
        return QString::fromLatin1(cell(record, field));
    return decoder.decode(cell(record, field));
}

} // namespace tarnwick::platform
