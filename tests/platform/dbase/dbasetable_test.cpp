#include "dbasewriter.h"

#include <platform/dbase/dbasetable.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tarnwick::platform::DbaseTable;
using tarnwick::testing::DbaseWriter;

namespace {

DbaseWriter sampleWriter(quint8 driver = 0x03)
{
    return DbaseWriter({{"KONTO", 'C', 12},
                        {"BETRAG", 'N', 10, 2},
                        {"TERMIN", 'D', 8},
                        {"SALAER", 'L', 1},
                        {"GRUND", 'M', 10}},
                       driver);
}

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
    QByteArray data = writer.data();
    // Bytes after the NUL of a column name are left over from the writer and not part of it.
    data[32 + 6] = 'X';
    const DbaseTable table = load(data);

    ASSERT_EQ(table.fieldCount(), 5);
    EXPECT_EQ(table.fieldName(0), u"KONTO"_s);
    EXPECT_EQ(table.fieldName(5), std::nullopt);
    EXPECT_EQ(table.recordCount(), 3);
    EXPECT_EQ(table.languageDriver(), 0x03);
    EXPECT_TRUE(table.isNumericField(1));
    EXPECT_TRUE(table.isDateField(2));
    EXPECT_FALSE(table.isNumericField(0));

    EXPECT_EQ(table.string(0, 0), u"CH93        "_s);
    EXPECT_EQ(table.value(0, 1), 12.5);
    EXPECT_EQ(table.dateTime(0, 2), QDateTime(QDate(2019, 4, 1), QTime(0, 0)));
    EXPECT_EQ(table.dateTime(0, 2)->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(table.string(0, 3), u"T"_s);
    EXPECT_EQ(table.string(0, 4), std::nullopt) << "memo columns are not read";

    EXPECT_FALSE(table.isDeleted(0));
    EXPECT_TRUE(table.isDeleted(1));
    EXPECT_EQ(table.string(2, 0), u"  spaced    "_s);
    EXPECT_EQ(table.value(2, 1), std::nullopt);
    EXPECT_EQ(table.dateTime(2, 2), std::nullopt);
    EXPECT_EQ(table.string(2, 3), u"?"_s);

    EXPECT_EQ(table.string(3, 0), std::nullopt);
    EXPECT_EQ(table.value(-1, 1), std::nullopt);
    EXPECT_FALSE(table.isDeleted(7));
}

TEST(DbaseTableTest, BadDatesAndNumbersGiveNoValue)
{
    DbaseWriter writer = sampleWriter();
    writer.addRecord({"", "abc", "2019xx01"}).addRecord({"", "***", "20190231"});
    const DbaseTable table = load(writer.data());

    EXPECT_EQ(table.value(0, 1), std::nullopt);
    EXPECT_EQ(table.dateTime(0, 2), std::nullopt);
    EXPECT_EQ(table.string(0, 2), u"2019xx01"_s);
    EXPECT_EQ(table.value(1, 1), std::nullopt);
    EXPECT_EQ(table.dateTime(1, 2), std::nullopt);
}

TEST(DbaseTableTest, DecodesTextsByLanguageDriver)
{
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
    DbaseWriter euro({{"TEXT", 'C', 1}}, 0x03);
    euro.addRecord({"\x80"});
    EXPECT_EQ(load(euro.data()).string(0, 0), u"€"_s);
}

TEST(DbaseTableTest, RefusesOrShortensDamagedFiles)
{
    DbaseWriter writer = sampleWriter();
    writer.addRecord({"a", "1"}).addRecord({"b", "2"}).addRecord({"c", "3"});
    const QByteArray good = writer.data();
    const int headerLength = 32 + 5 * 32 + 1;
    const int recordLength = 1 + 12 + 10 + 8 + 1 + 10;

    EXPECT_FALSE(DbaseTable::fromData(good.left(20)).has_value());
    EXPECT_FALSE(DbaseTable::fromData({}).has_value());

    QByteArray headerPastEnd = good;
    headerPastEnd[8] = '\xFF';
    headerPastEnd[9] = '\x7F';
    EXPECT_EQ(DbaseTable::fromData(headerPastEnd).error(), DbaseTable::Error::DamagedHeader);

    QByteArray noRecordLength = good;
    noRecordLength[10] = 0;
    noRecordLength[11] = 0;
    EXPECT_FALSE(DbaseTable::fromData(noRecordLength).has_value());

    QByteArray fieldTooWide = good;
    fieldTooWide[32 + 32 + 16] = '\xF0';
    EXPECT_FALSE(DbaseTable::fromData(fieldTooWide).has_value());

    // A truncated file gives the records it still holds in full.
    const QByteArray truncated = good.left(headerLength + 2 * recordLength + 5);
    const DbaseTable shortened = load(truncated);
    EXPECT_EQ(shortened.recordCount(), 2);
    EXPECT_EQ(shortened.string(1, 0), u"b           "_s);
    EXPECT_EQ(shortened.string(2, 0), std::nullopt);

    // A header promising more records than there are cannot lead the reader past the end.
    QByteArray overPromised = good;
    overPromised[4] = overPromised[5] = overPromised[6] = overPromised[7] = '\xFF';
    EXPECT_EQ(load(overPromised).recordCount(), 3);

    // Descriptors that run into the records without a terminator stop at the header length.
    QByteArray noTerminator = good;
    noTerminator[headerLength - 1] = ' ';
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
    EXPECT_FALSE(DbaseTable::open(folder.path()).has_value());
}
