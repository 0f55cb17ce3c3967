#include <support/rules/zrbfixture.h>

#include <import/zrb/cbfreader.h>
#include <import/zrb/zrbdebitaccountserialization.h>
#include <import/zrb/zrbpaymentkeys.h>
#include <import/zrb/zrbtagsserialization.h>
#include <import/zrbdirectory.h>
#include <model/organisingentities.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

using Item = CBFReader::Row::Item;
using testing::DbaseWriter;

CBFReader openTable(const QTemporaryDir &folder, const QByteArray &bytes, const QStringList &keys)
{
    const QString path = folder.filePath(u"table.dbf"_s);
    EXPECT_TRUE(writeBytes(path, bytes));
    auto reader = CBFReader::open(path, keys);
    EXPECT_TRUE(reader.has_value());
    return std::move(reader).value();
}

std::vector<CBFReader::Row> rowsOf(const CBFReader &reader)
{
    std::vector<CBFReader::Row> rows;
    reader.readRecords([&](int, const CBFReader::Row &row) { rows.push_back(row); });
    return rows;
}

} // namespace

TEST(CBFReaderTest, FindsColumnsByNameInAnyCaseLastDuplicateWinning)
{
    QTemporaryDir folder;
    DbaseWriter writer({{"Konto", 'C', 10}, {"plz", 'C', 6}, {"KONTO", 'C', 10}, {"", 'C', 2}});
    writer.addRecord({"first", "8000", "second"});
    const CBFReader reader =
        openTable(folder, writer.data(), ZRBDebitAccountSerialization::keyNames());
    using Keys = ZRBDebitAccountSerialization::Keys;

    EXPECT_EQ(reader.fields(), (std::map<int, int>{{int(Keys::number), 2}, {int(Keys::zip), 1}}));
    const auto rows = rowsOf(reader);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(Keys::number), u"second"_s);
    EXPECT_EQ(rows[0].text(Keys::zip), u"8000"_s);
    EXPECT_EQ(rows[0].value(Keys::name), nullptr) << "a column the table lacks stays absent";
}

TEST(CBFReaderTest, ReadsDatesNumbersAndTrimmedTextsAndSkipsDeletedRecords)
{
    QTemporaryDir folder;
    DbaseWriter writer({{"TERMIN", 'D', 8},
                        {"BETRAG", 'N', 10, 2},
                        {"GRUND", 'C', 20},
                        {"SALAER", 'L', 1},
                        {"ENDORT", 'C', 10}},
                       0x02);
    writer.addRecord({"20190401", "12.50", "  Miete April\r\n", "T", "Z\x81rich"})
        .addRecord({"gone", "1"}, true)
        .addRecord({"2019xx01", "", "    ", "", ""})
        .addRecord({"        "});
    const CBFReader reader = openTable(folder, writer.data(), zrbPaymentKeyNames());
    using Keys = ZRBPaymentKeys;

    const auto rows = rowsOf(reader);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].value(Keys::executionDate)->dateValue(),
              QDateTime(QDate(2019, 4, 1), QTime(0, 0)));
    EXPECT_EQ(rows[0].number(Keys::amount), 12.5);
    EXPECT_EQ(rows[0].text(Keys::message), u"Miete April"_s);
    EXPECT_EQ(rows[0].flag(Keys::isSalary), true);
    EXPECT_EQ(rows[0].text(Keys::endCity), u"Zürich"_s);

    // A date column holding no date gives its text; blank values give nothing.
    EXPECT_EQ(rows[1].value(Keys::executionDate)->value(), Item::Value(u"2019xx01"_s));
    EXPECT_EQ(rows[1].value(Keys::amount), nullptr);
    EXPECT_EQ(rows[1].value(Keys::message), nullptr);
    EXPECT_EQ(rows[1].value(Keys::isSalary), nullptr);
    EXPECT_TRUE(rows[2].dic.empty());
}

TEST(CBFReaderTest, RefusesTablesItCannotOpen)
{
    QTemporaryDir folder;
    EXPECT_EQ(CBFReader::open(folder.filePath(u"missing.dbf"_s), zrbPaymentKeyNames()).error(),
              CBFReader::Error::cantLoadFile);
    ASSERT_TRUE(writeBytes(folder.filePath(u"short.dbf"_s), "\x03\x01\x02"));
    EXPECT_FALSE(CBFReader::open(folder.filePath(u"short.dbf"_s), zrbPaymentKeyNames()));
    // Zero records, or only deleted ones, give no rows.
    DbaseWriter empty({{"ZA", 'C', 1}});
    EXPECT_TRUE(rowsOf(openTable(folder, empty.data(), zrbPaymentKeyNames())).empty());
    empty.addRecord({"b"}, true);
    EXPECT_TRUE(rowsOf(openTable(folder, empty.data(), zrbPaymentKeyNames())).empty());
}

TEST(CBFReaderTest, ItemReadings)
{
    const QDateTime zurichMidnight(QDate(2019, 4, 1), QTime(0, 0));
    struct Case {
        Item item;
        QString string;
        std::optional<double> number;
        bool flag;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {Item(12.5), u"12.5"_s, 12.5, true},
        {Item(100.0), u"100.0"_s, 100.0, true},
        {Item(1e16), u"1e+16"_s, 1e16, true},
        {Item(0.1), u"0.1"_s, 0.1, true},
        {Item(0.0), u"0.0"_s, 0.0, false},
        {Item(-3.0), u"-3.0"_s, -3.0, true},
        {Item(zurichMidnight), u"2019-03-31 22:00:00 +0000"_s, std::nullopt, false},
        {Item(u"12,50"_s), u"12,50"_s, std::nullopt, false},
        {Item(u"12.50"_s), u"12.50"_s, 12.5, false},
        {Item(u"-1e3"_s), u"-1e3"_s, -1000.0, false},
        {Item(u"0x10"_s), u"0x10"_s, 16.0, false},
        {Item(u"12abc"_s), u"12abc"_s, std::nullopt, false},
        {Item(u"T"_s), u"T"_s, std::nullopt, true},
        {Item(u"t"_s), u"t"_s, std::nullopt, true},
        {Item(u"true"_s), u"true"_s, std::nullopt, false},
        {Item(u"Y"_s), u"Y"_s, std::nullopt, true},
        {Item(u"y"_s), u"y"_s, std::nullopt, true},
        {Item(u"N"_s), u"N"_s, std::nullopt, false},
        {Item(u"F"_s), u"F"_s, std::nullopt, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.item.stringValue(), c.string);
        EXPECT_EQ(c.item.numberValue(), c.number) << c.string.toStdString();
        EXPECT_EQ(c.item.flagValue(), c.flag) << c.string.toStdString();
    }
    EXPECT_TRUE(std::isnan(*Item(u"nan"_s).numberValue()));
    EXPECT_EQ(Item(nan).flagValue(), true);
}

TEST(ZRBDirectoryCaseTest, FindsFilesInAnyCaseExactNameFirst)
{
    QTemporaryDir folder;
    const QUrl url = QUrl::fromLocalFile(folder.path());
    ASSERT_TRUE(writeBytes(folder.filePath(u"qblast.dbf"_s), "x"));
    // The first missing file is named, also when a later one is missing too.
    EXPECT_EQ(ZRBDirectory::make(url).error().url,
              QUrl::fromLocalFile(folder.filePath(u"qbopen.dbf"_s)));

    ASSERT_TRUE(writeBytes(folder.filePath(u"QBOPEN.DBF"_s), "x"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"qbarchiv.dbf"_s));
    EXPECT_EQ(ZRBDirectory::make(url).error().url,
              QUrl::fromLocalFile(folder.filePath(u"qbarchiv.dbf"_s)))
        << "a folder in place of a table counts as missing";

    ASSERT_TRUE(QDir(folder.path()).rmdir(u"qbarchiv.dbf"_s));
    ASSERT_TRUE(writeBytes(folder.filePath(u"QbArchiv.dbf"_s), "x"));
    const auto checked = ZRBDirectory::make(url);
    ASSERT_TRUE(checked) << "categories.xml is not required";
    EXPECT_EQ(checked->url(ZRBDirectory::File::open),
              QUrl::fromLocalFile(folder.filePath(u"QBOPEN.DBF"_s)));

    // The exact name wins over another spelling.
    ASSERT_TRUE(writeBytes(folder.filePath(u"qbopen.dbf"_s), "x"));
    EXPECT_EQ(checked->url(ZRBDirectory::File::open),
              QUrl::fromLocalFile(folder.filePath(u"qbopen.dbf"_s)));
}

TEST(ZRBTagsSerializationTest, MakesOneTagPerFullName)
{
    ZRBDocument document;
    ZRBTagsSerialization reader(*document.context);
    const QByteArray xml = R"(<?xml version="1.0"?>
<categories>
  <category id="1" name="Haushalt">
    <Category ID="2" Name="Miete"/>
    <category id="x1" name="Broken">
      <category id="3" name="Strom"/>
    </category>
    <group><category id="4" name="Wasser"/></group>
    <category id="6" name=""><category id="7" name="Gas"/></category>
  </category>
  <category id="5" name="Ferien"/>
  <category id="5" name="Reisen"/>
  <category id="8" name="Reisen"/>
  <category id="9" name="Auto">
    <category id="10" name="Benzin">
  <broken
)";
    const QList<Tag *> tags = reader.tags(xml);

    std::map<qint64, QString> names;
    for (const auto &[id, tag] : reader.dic())
        names[id] = tag->stringValue().value_or(QString());
    EXPECT_EQ(names, (std::map<qint64, QString>{{1, u"Haushalt"_s},
                                                {2, u"Haushalt: Miete"_s},
                                                {3, u"Haushalt: Strom"_s},
                                                {4, u"Haushalt: Wasser"_s},
                                                {5, u"Reisen"_s},
                                                {7, u"Haushalt: Gas"_s},
                                                {9, u"Auto"_s},
                                                {10, u"Auto: Benzin"_s}}));
    EXPECT_EQ(tags.size(), 8);
}

TEST(ZRBTagsSerializationTest, NoXmlGivesNoTags)
{
    ZRBDocument document;
    ZRBTagsSerialization reader(*document.context);
    EXPECT_TRUE(reader.tags("not xml at all").isEmpty());
    EXPECT_TRUE(reader.dic().empty());
}

} // namespace tarnwick::test
