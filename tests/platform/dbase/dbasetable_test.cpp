/*
 * Tests the reader of dBase and FoxPro tables against files assembled in memory, byte by byte
 * where the layout matters. DbaseWriter produces a well-formed table, a test may then damage
 * single bytes, and DbaseTable::fromData() reads the result, with the memo file as an optional
 * second argument. Two tests go through real files and DbaseTable::open(). Throughout, a value
 * that is blank, malformed or out of range must come back as no value, while a damaged header
 * makes the whole table fail to load.
 */
#include <support/platform/dbasewriter.h>

#include <platform/dbase/dbasetable.h>

#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tarnwick::platform::DbaseTable;
using tarnwick::testing::DbaseWriter;

namespace {

// One column each of text, number, date, logical and memo. The tests that damage files compute
// byte offsets from this layout, so a change of column order or width moves them.
DbaseWriter sampleWriter(quint8 driver = 0x03)
{
    return DbaseWriter({{"KONTO", 'C', 12},
                        {"BETRAG", 'N', 10, 2},
                        {"TERMIN", 'D', 8},
                        {"SALAER", 'L', 1},
                        {"GRUND", 'M', 10}},
                       driver);
}

// For tables that must load; tests that expect a refusal call fromData() themselves.
DbaseTable load(const QByteArray &data)
{
    auto table = DbaseTable::fromData(data);
    EXPECT_TRUE(table.has_value());
    return std::move(table).value();
}

} // namespace

TEST(DbaseTableTest, ReadsHeaderDescriptorsAndRecords)
{
    DbaseWriter writer = sampleWriter();
    writer.addRecord({"CH93", "12.50", "20190401", "T", "         1"})
        .addRecord({"gone", "1"}, true)
        .addRecord({"  spaced  ", "", "        ", "?"});
    // The first column descriptor begins at byte 32. "KONTO" fills bytes 32 to 36 and its NUL is
    // byte 37, so byte 38 is the first one behind the name.
    QByteArray data = writer.data();
    // Bytes after the NUL of a column name are left over from the writer and not part of it.
    data[32 + 6] = 'X';
    const DbaseTable table = load(data);

    ASSERT_EQ(table.fieldCount(), 5);
    EXPECT_EQ(table.fieldName(0), u"KONTO"_s);
    // Columns count from 0, so 5 is one past the last.
    EXPECT_EQ(table.fieldName(5), std::nullopt);
    // The deleted record counts as well: it keeps its row number and is only marked.
    EXPECT_EQ(table.recordCount(), 3);
    EXPECT_EQ(table.languageDriver(), 0x03);
    EXPECT_TRUE(table.isNumericField(1));
    EXPECT_TRUE(table.isDateField(2));
    EXPECT_FALSE(table.isNumericField(0));

    // Texts keep the full column width: "CH93" comes back with eight blanks to make twelve
    // characters. Leading blanks are kept too, as row 2 shows.
    EXPECT_EQ(table.string(0, 0), u"CH93        "_s);
    EXPECT_EQ(table.value(0, 1), 12.5);
    EXPECT_EQ(table.dateTime(0, 2), QDateTime(QDate(2019, 4, 1), QTime(0, 0)));
    // Comparing two QDateTime values compares moments, so where local time is UTC a UTC result
    // would pass the line above. The time specification is therefore checked separately.
    EXPECT_EQ(table.dateTime(0, 2)->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(table.string(0, 3), u"T"_s);
    EXPECT_EQ(table.string(0, 4), std::nullopt) << "a memo without its memo file";

    EXPECT_FALSE(table.isDeleted(0));
    EXPECT_TRUE(table.isDeleted(1));
    EXPECT_EQ(table.string(2, 0), u"  spaced    "_s);
    // A blank number is no value, not zero.
    EXPECT_EQ(table.value(2, 1), std::nullopt);
    EXPECT_EQ(table.dateTime(2, 2), std::nullopt);
    EXPECT_EQ(table.string(2, 3), u"?"_s);

    // Rows outside the table, negative ones included, give no value and do not count as deleted.
    EXPECT_EQ(table.string(3, 0), std::nullopt);
    EXPECT_EQ(table.value(-1, 1), std::nullopt);
    EXPECT_FALSE(table.isDeleted(7));
}

TEST(DbaseTableTest, BadDatesAndNumbersGiveNoValue)
{
    DbaseWriter writer = sampleWriter();
    // The last date is all digits but names 31 February, so the check has to go beyond the format.
    writer.addRecord({"", "abc", "2019xx01"}).addRecord({"", "***", "20190231"});
    const DbaseTable table = load(writer.data());

    EXPECT_EQ(table.value(0, 1), std::nullopt);
    EXPECT_EQ(table.dateTime(0, 2), std::nullopt);
    // The raw text of a column stays readable even when it makes no date.
    EXPECT_EQ(table.string(0, 2), u"2019xx01"_s);
    EXPECT_EQ(table.value(1, 1), std::nullopt);
    EXPECT_EQ(table.dateTime(1, 2), std::nullopt);
}

TEST(DbaseTableTest, DecodesTextsByLanguageDriver)
{
    // Every entry must read as "Zürich": the letter ü is byte 0x81 in the two DOS code pages and
    // 0xFC in Windows-1252.
    struct Case {
        quint8 driver;
        QByteArray zurich;
    };
    const Case cases[] = {
        {0x01, "Z\x81rich"}, // CP437
        {0x02, "Z\x81rich"}, // CP850
        {0x03, "Z\xFCrich"}, // Windows-1252
        {0x57, "Z\xFCrich"}, // Windows-1252 (ANSI)
        {0x00, "Z\xFCrich"}, // no driver: Windows-1252
        {0x7A, "Z\xFCrich"}, // unknown driver: Windows-1252
    };
    for (const Case &c : cases) {
        DbaseWriter writer({{"ORT", 'C', 6}}, c.driver);
        writer.addRecord({c.zurich});
        const DbaseTable table = load(writer.data());
        EXPECT_EQ(table.string(0, 0), u"Zürich"_s) << int(c.driver);
    }
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this tells
    // the two apart where ü cannot.
    DbaseWriter euro({{"TEXT", 'C', 1}}, 0x03);
    euro.addRecord({"\x80"});
    EXPECT_EQ(load(euro.data()).string(0, 0), u"€"_s);
}

TEST(DbaseTableTest, RefusesOrShortensDamagedFiles)
{
    DbaseWriter writer = sampleWriter();
    writer.addRecord({"a", "1"}).addRecord({"b", "2"}).addRecord({"c", "3"});
    const QByteArray good = writer.data();
    // File header, five descriptors and the terminator make 193 bytes. A record is its deletion
    // flag and the column widths, 42 bytes.
    const int headerLength = 32 + 5 * 32 + 1;
    const int recordLength = 1 + 12 + 10 + 8 + 1 + 10;

    // Shorter than the 32 bytes of the fixed header.
    EXPECT_FALSE(DbaseTable::fromData(good.left(20)).has_value());
    EXPECT_FALSE(DbaseTable::fromData({}).has_value());

    QByteArray headerPastEnd = good;
    // Bytes 8 and 9 hold the header length, low byte first: FF 7F is 32767, far behind the end of
    // this file.
    headerPastEnd[8] = '\xFF';
    headerPastEnd[9] = '\x7F';
    EXPECT_EQ(DbaseTable::fromData(headerPastEnd).error(), DbaseTable::Error::DamagedHeader);

    QByteArray noRecordLength = good;
    // Bytes 10 and 11 hold the record length; with zero there is no step from one record to the
    // next.
    noRecordLength[10] = 0;
    noRecordLength[11] = 0;
    EXPECT_FALSE(DbaseTable::fromData(noRecordLength).has_value());

    QByteArray fieldTooWide = good;
    // Skips the file header and the first descriptor to reach the width of BETRAG at offset 16 of
    // its own. 0xF0 makes it 240 bytes, more than the 42 of a whole record.
    fieldTooWide[32 + 32 + 16] = '\xF0';
    EXPECT_FALSE(DbaseTable::fromData(fieldTooWide).has_value());

    // A truncated file gives the records it still holds in full.
    const QByteArray truncated = good.left(headerLength + 2 * recordLength + 5);
    // The cut falls at 193 + 84 + 5 = 282 bytes, five bytes into the third record, which is then
    // neither counted nor readable.
    const DbaseTable shortened = load(truncated);
    EXPECT_EQ(shortened.recordCount(), 2);
    EXPECT_EQ(shortened.string(1, 0), u"b           "_s);
    EXPECT_EQ(shortened.string(2, 0), std::nullopt);

    // A header promising more records than there are cannot lead the reader past the end.
    QByteArray overPromised = good;
    overPromised[4] = overPromised[5] = overPromised[6] = overPromised[7] = '\xFF';
    // Bytes 4 to 7 hold the record count. With all bits set, the count has to come from the data
    // present, which is three records.
    EXPECT_EQ(load(overPromised).recordCount(), 3);

    // Descriptors that run into the records without a terminator stop at the header length.
    QByteArray noTerminator = good;
    noTerminator[headerLength - 1] = ' ';
    // The terminator at byte 192 is now a blank, which could pass for the start of a sixth
    // descriptor; only the header length of 193 rules that out.
    EXPECT_EQ(load(noTerminator).fieldCount(), 5);
}

TEST(DbaseTableTest, OpensFilesAndReportsUnreadableOnes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"qblast.dbf"_s);
    DbaseWriter writer = sampleWriter();
    writer.addRecord({"x"});
    ASSERT_TRUE(writer.write(path));

    EXPECT_EQ(DbaseTable::open(path)->recordCount(), 1);
    EXPECT_EQ(DbaseTable::open(folder.filePath(u"missing.dbf"_s)).error(),
              DbaseTable::Error::CantReadFile);
    // A folder exists but cannot be read as a file.
    EXPECT_FALSE(DbaseTable::open(folder.path()).has_value());
}

namespace {

// Writes the lowest `bytes` bytes, least significant first: 64 in two bytes is 40 00. Negative
// numbers come out in two's complement when cast, so -42 in four bytes is D6 FF FF FF.
QByteArray littleEndian(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// Always four bytes, most significant first: 5 becomes 00 00 00 05.
QByteArray bigEndian(quint32 value)
{
    QByteArray out;
    for (int i = 3; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// Fills up with NUL bytes at the end, so padded({}, 512) is an empty header block. Input already
// longer than `size` is not cut.
QByteArray padded(QByteArray bytes, int size)
{
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

} // namespace

TEST(DbaseTableTest, ReadsMemosOfDBaseThreeDBaseFourAndFoxPro)
{
    // The pointer is the block number as digits, the way a ten-character memo column stores it.
    struct Case {
        const char *name;
        quint8 version;
        QByteArray pointer;
        QByteArray memo;
    };
    // dBase III: 512-byte blocks, the text ends at 0x1A.
    const QByteArray dBase3 = padded({}, 512) + "Miete Januar\n2. Zeile\x1A\x1A";
    // dBase IV: the block size in the header, each block opened by FF FF 08 00 and a length
    // that counts those eight bytes.
    const QByteArray dBase4Text = "Rechnung 4711";
    // The block size 64 stands at offset 20 and the header is filled up to one block, so block 1
    // begins at byte 64. The length written is 13 + 8 = 21.
    const QByteArray dBase4 = padded(padded({}, 20) + littleEndian(64, 2), 64) +
                              QByteArray("\xFF\xFF\x08\x00", 4) +
                              littleEndian(quint64(dBase4Text.size()) + 8, 4) + dBase4Text;
    // FoxPro: big-endian block size at offset 6, blocks of type (1 = text) and length.
    const QByteArray foxText = "Z\xFCrich Miete";
    // 00 40 is a block size of 64. The header takes 512 bytes, or eight such blocks, so the first
    // text is block 8 and the pointer below is "8".
    const QByteArray foxPro = padded(padded({}, 6) + QByteArray("\x00\x40", 2), 512) +
                              bigEndian(1) + bigEndian(quint32(foxText.size())) + foxText;
    const Case cases[] = {
        {"dBase III", 0x83, "1", dBase3},
        {"dBase IV", 0x8B, "1", dBase4},
        {"FoxPro", 0xF5, "8", foxPro},
    };
    for (const Case &c : cases) {
        DbaseWriter writer({{"KONTO", 'C', 4}, {"GRUND", 'M', 10}});
        writer.setVersion(c.version).addRecord({"a", c.pointer}).addRecord({"b", ""});
        const auto table = DbaseTable::fromData(writer.data(), c.memo);
        ASSERT_TRUE(table.has_value()) << c.name;
        EXPECT_TRUE(table->hasMemoFields());
        EXPECT_EQ(table->string(1, 1), std::nullopt) << c.name << ": a blank pointer is no memo";
        const QString expected = c.version == 0x83   ? u"Miete Januar\n2. Zeile"_s
                                 : c.version == 0x8B ? u"Rechnung 4711"_s
                                                     : u"Zürich Miete"_s;
        EXPECT_EQ(table->string(0, 1), expected) << c.name;
    }

    // Pointers past the memo file's end or into a damaged block give no text, and no read
    // past the end.
    DbaseWriter far({{"GRUND", 'M', 10}});
    // Block 99 would begin at 99 × 64 = 6336, while the memo file ends at 532. The second pointer
    // is not a number at all.
    far.setVersion(0xF5).addRecord({"99"}).addRecord({"x"});
    const auto farTable = DbaseTable::fromData(far.data(), foxPro);
    EXPECT_EQ(farTable->string(0, 0), std::nullopt);
    EXPECT_EQ(farTable->string(1, 0), std::nullopt);
    QByteArray longClaim = foxPro;
    // The block begins at 512 with four bytes of type, so its length stands at 516. It now claims
    // 100000 bytes where 12 follow.
    longClaim.replace(516, 4, bigEndian(100000));
    DbaseWriter claim({{"GRUND", 'M', 10}});
    claim.setVersion(0xF5).addRecord({"8"});
    EXPECT_EQ(DbaseTable::fromData(claim.data(), longClaim)->string(0, 0), std::nullopt);

    // A pointer so large that block times block size passes 2^64 names no block, least of all
    // the one the product would wrap around to.
    const struct {
        // In 64 bits (2^55 + 1) × 512 wraps around to 512, exactly where block 1 of the dBase III
        // memo begins. The next two wrap to 64 and 512, again the start of a real text. The last
        // pointer is 2^63 - 1, the largest signed value, and its product wraps to 2^64 - 64, which
        // is -64 if taken as signed.
        quint8 version;
        const char *pointer;
        QByteArray memo;
    } huge[] = {
        {0x83, "36028797018963969", dBase3},  // 2^55 + 1 blocks of 512
        {0x8B, "288230376151711745", dBase4}, // 2^58 + 1 blocks of 64
        {0xF5, "288230376151711752", foxPro}, // 2^58 + 8 blocks of 64
        {0xF5, "9223372036854775807", foxPro},
    };
    for (const auto &c : huge) {
        // The column is 20 wide because the longest pointer has 19 digits.
        DbaseWriter writer({{"GRUND", 'M', 20}});
        writer.setVersion(c.version).addRecord({c.pointer});
        const auto table = DbaseTable::fromData(writer.data(), c.memo);
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(table->string(0, 0), std::nullopt) << c.pointer;
    }
}

TEST(DbaseTableTest, ReadsVisualFoxProBinaryColumns)
{
    double price = 1234.5;
    quint64 priceBits = 0;
    // Copies the bits of the double unchanged, so that littleEndian() can write them as the
    // column's eight bytes.
    std::memcpy(&priceBits, &price, sizeof(price));
    const QByteArray memo = padded(padded({}, 6) + QByteArray("\x00\x40", 2), 512) + bigEndian(1) +
                            bigEndian(5) + "Hallo";
    // These columns hold binary values instead of digits, and the memo pointer too is a four-byte
    // number here, not text.
    DbaseWriter writer({{"NUMMER", 'I', 4},
                        {"BETRAG", 'Y', 8},
                        {"KURS", 'B', 8},
                        {"ZEIT", 'T', 8},
                        {"GRUND", 'M', 4}});
    // 2019-04-01 is Julian day 2458575; 13:30 is 48,600,000 ms into the day.
    writer.setVersion(0x30).addRecord(
        {littleEndian(quint64(-42), 4), littleEndian(12345678, 8), littleEndian(priceBits, 8),
         littleEndian(2458575, 4) + littleEndian(48600000, 4), littleEndian(8, 4)});
    const auto table = DbaseTable::fromData(writer.data(), memo);
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(table->isNumericField(0));
    EXPECT_EQ(table->value(0, 0), -42.0);
    // The currency column is an integer in ten-thousandths: 12345678 stands for 1234.5678.
    EXPECT_EQ(table->value(0, 1), 1234.5678);
    EXPECT_EQ(table->value(0, 2), 1234.5);
    EXPECT_TRUE(table->isDateField(3));
    // Day and milliseconds are read as local time, with no shift between zones.
    EXPECT_EQ(table->dateTime(0, 3), QDateTime(QDate(2019, 4, 1), QTime(13, 30)));
    EXPECT_EQ(table->string(0, 4), u"Hallo"_s);
}

TEST(DbaseTableTest, OpensTheMemoFileBesideTheTableWhateverItsCase)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DbaseWriter writer({{"GRUND", 'M', 10}});
    writer.setVersion(0x83).addRecord({"1"});
    ASSERT_TRUE(writer.write(folder.filePath(u"qbopen.dbf"_s)));
    // The table's name is in lower case and the memo's in upper case, so on a case-sensitive file
    // system a name derived by swapping the suffix would miss it.
    QFile memo(folder.filePath(u"QBOPEN.DBT"_s));
    ASSERT_TRUE(memo.open(QIODevice::WriteOnly));
    memo.write(padded({}, 512) + "Spende\x1A");
    // Closing writes out the buffered bytes before open() reads the file through a handle of its
    // own.
    memo.close();

    const auto table = DbaseTable::open(folder.filePath(u"qbopen.dbf"_s));
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->string(0, 0), u"Spende"_s);
}
