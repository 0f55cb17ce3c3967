/*
 * Reads a dBase or FoxPro table that is held whole in memory. open() loads the file, lets
 * fromData() check the header and build the list of columns, and adds the memo file when a column
 * needs one. The typed readers string(), value() and dateTime() go by the column's type and take
 * their bytes from cell(), or from memo(), which follows the block number in the cell into the
 * memo data. A bad header fails the whole table; a cell or memo that cannot be read is only an
 * absent value.
 */
#include "dbasetable.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>
#include <cstring>

namespace tarnwick::platform {

using namespace Qt::StringLiterals;

namespace {

constexpr int FileHeaderSize = 32;
constexpr int DescriptorSize = 32;
constexpr char HeaderTerminator = 0x0D;
constexpr char DeletedFlag = '*';

quint32 littleEndian32(const QByteArray &data, int offset)
{
    // Each byte goes through quint8 first, or one of 0x80 and above would be sign-extended over
    // the higher bytes. 10 27 00 00 gives 0x2710, that is 10000.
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

quint32 bigEndian32(const QByteArray &data, qsizetype offset)
{
    const auto byte = [&](int i) {
        return static_cast<quint32>(static_cast<quint8>(data[offset + i]));
    };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

qint64 littleEndian64(const QByteArray &data)
{
    quint64 value = 0;
    // Starts at the highest byte, so that each shift makes room for the next lower one. The caller
    // makes sure that there are eight.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(data[i]);
    return static_cast<qint64>(value);
}

/// Version bytes of FoxPro tables, whose memos live in ".fpt" files.
bool isFoxProVersion(quint8 version)
{
    return version == 0xF5 || version == 0x30 || version == 0x31 || version == 0x32 ||
           version == 0xFB;
}

constexpr char DBase3MemoEnd = 0x1A;
constexpr int DBase3BlockSize = 512;

/// The memo file beside \a tablePath: same base name, ".fpt" or ".dbt" in any case.
QString memoPathFor(const QString &tablePath)
{
    const QFileInfo table(tablePath);
    const QDir folder = table.absoluteDir();
    // Everything before the last dot: "a.b.dbf" goes with "a.b.fpt".
    const QString base = table.completeBaseName();
    // The folder is listed because the name's case is unknown: CLIENTS.DBF may lie beside
    // clients.fpt on a file system that tells them apart. The first match is taken.
    for (const QString &entry : folder.entryList(QDir::Files)) {
        const QFileInfo candidate(entry);
        const QString suffix = candidate.suffix();
        if (candidate.completeBaseName().compare(base, Qt::CaseInsensitive) == 0 &&
            (suffix.compare(u"fpt"_s, Qt::CaseInsensitive) == 0 ||
             suffix.compare(u"dbt"_s, Qt::CaseInsensitive) == 0))
            return folder.filePath(entry);
    }
    return {};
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
    // readAll() returns what it has even when reading breaks off; only the error state tells a
    // partial table from a whole one.
    if (file.error() != QFileDevice::NoError)
        return Unexpected(Error::CantReadFile);
    auto table = fromData(data);
    if (!table || !table->hasMemoFields())
        return table;
    const QString memoPath = memoPathFor(path);
    // A missing memo file is no error: the other columns stay readable and memo() finds nothing.
    // One that exists but cannot be read does fail the table.
    if (memoPath.isEmpty())
        return table;
    QFile memoFile(memoPath);
    if (!memoFile.open(QIODevice::ReadOnly))
        return Unexpected(Error::CantReadFile);
    QByteArray memoData = memoFile.readAll();
    if (memoFile.error() != QFileDevice::NoError)
        return Unexpected(Error::CantReadFile);
    table->m_memoData = std::move(memoData);
    return table;
}

Expected<DbaseTable, DbaseTable::Error> DbaseTable::fromData(const QByteArray &data,
                                                             const QByteArray &memoData)
{
    if (data.size() < FileHeaderSize)
        return Unexpected(Error::DamagedHeader);
    DbaseTable table;
    table.m_data = data;
    table.m_memoData = memoData;
    table.m_version = static_cast<quint8>(data[0]);
    const quint32 declaredRecords = littleEndian32(data, 4);
    table.m_headerLength = littleEndian16(data, 8);
    table.m_recordLength = littleEndian16(data, 10);
    table.m_languageDriver = static_cast<quint8>(data[29]);
    table.m_encoding = encodingForDriver(table.m_languageDriver);
    // A record has at least its deletion flag, and the record length is a divisor further down, so
    // it must not be zero.
    if (table.m_headerLength < FileHeaderSize + 1 || table.m_headerLength > data.size() ||
        table.m_recordLength < 1)
        return Unexpected(Error::DamagedHeader);

    int position = FileHeaderSize;
    // Byte 0 of a record is its deletion flag, so the first column begins at 1.
    int offset = 1;
    // Ends at the terminator, or where no whole descriptor fits into the header any more, which
    // keeps the reads below inside the data.
    while (position + DescriptorSize <= table.m_headerLength &&
           data[position] != HeaderTerminator) {
        Field field;
        const QByteArray rawName = data.mid(position, 11);
        // Shorter names are filled up with zero bytes; a name of the full 11 has none and is taken
        // whole.
        const qsizetype end = rawName.indexOf('\0');
        field.name = QString::fromLatin1(end < 0 ? rawName : rawName.left(end));
        field.type = static_cast<char>(data[position + 11]);
        field.length = static_cast<quint8>(data[position + 16]);
        field.decimals = static_cast<quint8>(data[position + 17]);
        // Some writers keep the high byte of a long text column's width in the decimal count.
        if (field.type == 'C' && field.decimals > 0 &&
            offset + field.length + field.decimals * 256 <= table.m_recordLength) {
            // A length of 44 with a decimal count of 1 makes 44 + 256 = 300 characters. When the
            // wider column would not fit into the record, both bytes keep their plain meaning.
            field.length += field.decimals * 256;
            field.decimals = 0;
        }
        field.offset = offset;
        offset += field.length;
        // A column reaching past the record would make cell() return bytes of the next one.
        if (offset > table.m_recordLength)
            return Unexpected(Error::DamagedHeader);
        table.m_fields.push_back(field);
        position += DescriptorSize;
    }

    // Only whole records count: 1000 bytes at 300 a record hold 3, even if the header declares 5.
    // isDeleted() relies on this when it indexes the data. If the header declares fewer, its
    // number holds.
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

bool DbaseTable::hasMemoFields() const
{
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [](const Field &field) { return field.type == 'M'; });
}

bool DbaseTable::isVisualFoxPro() const
{
    // Narrower than isFoxProVersion(): 0xF5 and 0xFB have FoxPro memos too, but their 'B' columns
    // are not read as doubles.
    return m_version == 0x30 || m_version == 0x31 || m_version == 0x32;
}

bool DbaseTable::isDateField(int field) const
{
    if (field < 0 || field >= fieldCount())
        return false;
    const Field &descriptor = m_fields[static_cast<size_t>(field)];
    return descriptor.type == 'D' || (descriptor.type == 'T' && descriptor.length == 8);
}

bool DbaseTable::isNumericField(int field) const
{
    if (field < 0 || field >= fieldCount())
        return false;
    const Field &descriptor = m_fields[static_cast<size_t>(field)];
    // 'N' and 'F' are digits in text of any width; the others are binary and count as numbers only
    // at their exact size.
    switch (descriptor.type) {
    case 'N':
    case 'F':
        return true;
    case 'I':
        return descriptor.length == 4;
    case 'Y':
        return descriptor.length == 8;
    case 'B':
        // dBase IV keeps binary memos under the same letter; only FoxPro stores a double.
        return descriptor.length == 8 && isVisualFoxPro();
    default:
        return false;
    }
}

QByteArray DbaseTable::cell(int record, int field) const
{
    if (record < 0 || record >= m_recordCount || field < 0 || field >= fieldCount())
        return {};
    const Field &descriptor = m_fields[static_cast<size_t>(field)];
    // With a header of 97 bytes and records of 50, a column at offset 11 of record 2 starts at 97
    // + 100 + 11 = 208. The product is widened first, since it can pass the range of int in a
    // large table.
    const qsizetype start = m_headerLength + qsizetype(record) * m_recordLength + descriptor.offset;
    return m_data.mid(start, descriptor.length);
}

std::optional<QDateTime> DbaseTable::dateTime(int record, int field) const
{
    if (!isDateField(field))
        return std::nullopt;
    if (m_fields[static_cast<size_t>(field)].type == 'T') {
        const QByteArray bytes = cell(record, field);
        // Also catches a record number out of range, for which cell() returns nothing.
        if (bytes.size() != 8)
            return std::nullopt;
        // Two numbers: the Julian day, then the milliseconds since midnight. 2440588 and 43200000
        // are noon on 1 January 1970. A cell of zeros has no day and is absent.
        const qint64 julianDay = static_cast<qint32>(littleEndian32(bytes, 0));
        const qint64 milliseconds = static_cast<qint32>(littleEndian32(bytes, 4));
        if (julianDay <= 0 || milliseconds < 0 || milliseconds >= 24 * 3600 * 1000)
            return std::nullopt;
        const QDate date = QDate::fromJulianDay(julianDay);
        if (!date.isValid())
            return std::nullopt;
        return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(milliseconds)));
    }
    const QByteArray text = cell(record, field).trimmed();
    if (text.size() != 8)
        return std::nullopt;
    // toInt() skips blanks, so without this test "2024 1 5" would pass as 5 January 2024.
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    // "20230229" has eight digits but names no day, so the date itself is checked as well.
    const QDate date(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

std::optional<double> DbaseTable::value(int record, int field) const
{
    if (!isNumericField(field))
        return std::nullopt;
    const QByteArray bytes = cell(record, field);
    switch (m_fields[static_cast<size_t>(field)].type) {
    case 'I':
        if (bytes.size() != 4)
            return std::nullopt;
        // Signed before it is widened: FF FF FF FF is -1, not 4294967295.
        return static_cast<double>(static_cast<qint32>(littleEndian32(bytes, 0)));
    case 'Y':
        if (bytes.size() != 8)
            return std::nullopt;
        // A whole number of ten-thousandths: 123456 is 12.3456.
        return static_cast<double>(littleEndian64(bytes)) / 10000.0;
    case 'B': {
        if (bytes.size() != 8)
            return std::nullopt;
        const quint64 raw = static_cast<quint64>(littleEndian64(bytes));
        double number = 0;
        static_assert(sizeof(number) == sizeof(raw));
        // Copies the bit pattern; a cast would convert it as if it were a whole number.
        std::memcpy(&number, &raw, sizeof(number));
        return number;
    }
    default:
        break;
    }
    // Text is padded with blanks. An all-blank cell is absent rather than zero, and so is one that
    // is no number, such as "***".
    const QByteArray text = bytes.trimmed();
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
    // These types are stored as text and returned as written, padding included; a binary number or
    // time has no text to return.
    switch (m_fields[static_cast<size_t>(field)].type) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
        return decode(cell(record, field));
    case 'M': {
        const auto text = memo(record, field);
        if (!text)
            return std::nullopt;
        return decode(*text);
    }
    default:
        return std::nullopt;
    }
}

QString DbaseTable::decode(const QByteArray &bytes) const
{
    QStringDecoder decoder(m_encoding.constData());
    // Qt may lack the code page. Each byte then becomes the Latin-1 character of the same value,
    // which still reads ASCII correctly.
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

std::optional<QByteArray> DbaseTable::memo(int record, int field) const
{
    const QByteArray pointer = cell(record, field);
    qint64 block = 0;
    // The width alone decides: four bytes are a binary block number, any other width holds decimal
    // digits padded with blanks. All blank means no memo, and a cell out of range ends there too.
    if (pointer.size() == 4) {
        block = littleEndian32(pointer, 0);
    } else {
        const QByteArray digits = pointer.trimmed();
        if (digits.isEmpty())
            return std::nullopt;
        bool ok = false;
        block = digits.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (block <= 0 || m_memoData.isEmpty())
        return std::nullopt;

    if (isFoxProVersion(m_version)) {
        if (m_memoData.size() < 8)
            return std::nullopt;
        // Big-endian, unlike the table itself: 00 40 is 64, so block 10 starts at byte 640.
        const qint64 blockSize =
            (static_cast<quint8>(m_memoData[6]) << 8) | static_cast<quint8>(m_memoData[7]);
        if (blockSize == 0 || block > m_memoData.size() / blockSize)
            return std::nullopt;
        const qint64 start = block * blockSize;
        // The block's own header is eight bytes, type and then length, and must lie inside the
        // data before either is read.
        if (start + 8 > m_memoData.size())
            return std::nullopt;
        // Type 1 is text; pictures and objects are not texts.
        if (bigEndian32(m_memoData, start) != 1)
            return std::nullopt;
        const qint64 length = bigEndian32(m_memoData, start + 4);
        if (start + 8 + length > m_memoData.size())
            return std::nullopt;
        return m_memoData.mid(start + 8, length);
    }

    // These versions declare their block size in bytes 20 and 21, hence the minimum of 22 bytes.
    // Other versions, shorter data and a declared zero all keep 512.
    const bool dBase4 = m_memoData.size() >= 22 && (m_version == 0x8B || m_version == 0x8E ||
                                                    m_version == 0x04 || m_version == 0x7B);
    qint64 blockSize = DBase3BlockSize;
    if (dBase4) {
        const qint64 declared = littleEndian16(m_memoData, 20);
        if (declared > 0)
            blockSize = declared;
    }
    // A pointer of up to 19 digits times the block size would pass the largest number; one
    // past the file's end names nothing anyway.
    if (block > m_memoData.size() / blockSize)
        return std::nullopt;
    const qint64 start = block * blockSize;
    // The division lets a block through that starts exactly at the end: in 1024 bytes, block 2 of
    // 512 starts at 1024, where nothing is left.
    if (start >= m_memoData.size())
        return std::nullopt;
    // The block's first bytes choose the reading here, not the table's version.
    if (start + 8 <= m_memoData.size() &&
        m_memoData.mid(start, 4) == QByteArray("\xFF\xFF\x08\x00", 4)) {
        // dBase IV: the length counts the eight bytes of the block's own header.
        const qint64 length = littleEndian32(m_memoData, static_cast<int>(start + 4));
        if (length < 8 || start + length > m_memoData.size())
            return std::nullopt;
        // A length of 20 is 8 bytes of header and 12 of text; the test above keeps the difference
        // from going negative.
        return m_memoData.mid(start + 8, length - 8);
    }
    // No length is stored here: the text runs to the first end mark, across as many blocks as it
    // takes, or to the end of the data when there is none.
    const qsizetype end = m_memoData.indexOf(DBase3MemoEnd, start);
    return m_memoData.mid(start, (end < 0 ? m_memoData.size() : end) - start);
}

} // namespace tarnwick::platform
