/*
 * Checks three readers of master data files, for IBAN formats, bank holidays and configuration
 * settings, against small JSON texts written to disk. A text goes through `SetFiles`, which hands
 * back a path; the serializer reads that path and returns either a list of models or an error. The
 * readers differ in how strict they are: the IBAN one folds all the failures tried here into one
 * titled error, the holiday one fills in defaults for mistyped members, and the settings one names
 * the member at fault.
 */
#include <support/masterdata/setfiles.h>

#include <masterdata/bankholidays.h>
#include <masterdata/configurationsupdater.h>
#include <masterdata/externaldataupdates.h>
#include <masterdata/ibanformats.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::formatError;
using test::formatErrorTitled;
using test::serializationError;
using test::SetFiles;

// An object with several members yields one model. In the second object "AT" is written after "li"
// but wins, because the capital A (0x41) sorts before the small l (0x6C).
TEST(IBANFormatsFileSerializer, ReadsTheFirstMemberOfEachObjectAsWritten)
{
    SetFiles files;
    const auto read = IBANFormatsFileSerializer().read(files.write(
        u"iban.json"_s, R"([{"CH": "CH2!n5!n12!c"}, {"li": "LI2!n5!n12!c", "AT": "x"}])"));
    ASSERT_TRUE(read.has_value());
    // Members are kept sorted by name, so the first is the lowest.
    EXPECT_EQ(*read, (std::vector<IBANFormatsFileSerializer::Model>{{u"CH"_s, u"CH2!n5!n12!c"_s},
                                                                    {u"AT"_s, u"x"_s}}));
    // An array without elements is a valid set of no rows, unlike a file without content, which
    // the next test expects to fail.
    const auto empty = IBANFormatsFileSerializer().read(files.write(u"empty.json"_s, "[]"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

// Syntax errors, wrong shapes and a file that does not exist all give the same error, so a caller
// cannot tell them apart. The holiday and settings readers pass parser errors on instead.
TEST(IBANFormatsFileSerializer, GivesOneErrorForEveryFailure)
{
    const auto ibanError =
        formatErrorTitled(LocalizedStrings::preferencesUpdatesErrorIbanFormatFailed());
    // The case with "LI": true shows that members after the first are checked too: "CH" alone
    // would have given a good model, yet the whole file is refused.
    for (const QByteArray &bad :
         {QByteArray(R"([{"CH": 21}])"), QByteArray(R"({"CH": "CH2!n"})"), QByteArray("[{}]"),
          QByteArray("[\"CH\"]"), QByteArray("CH2!n"), QByteArray("42"), QByteArray("\"CH\""),
          QByteArray(R"([{"CH": "CH2!n", "LI": true}])"), QByteArray()}) {
        SetFiles files;
        EXPECT_EQ(
            serializationError(IBANFormatsFileSerializer().read(files.write(u"iban.json"_s, bad))),
            ibanError)
            << bad.toStdString();
    }
    SetFiles files;
    EXPECT_EQ(serializationError(IBANFormatsFileSerializer().read(files.path(u"none.json"_s))),
              ibanError);
}

// A mistyped member falls back to its default instead of failing the file. In the second object
// the number 1 gives no holiday name, the text "true" gives false and the text "0700" gives an
// empty list, while its date is still read. The spaces around the first date are kept.
TEST(BankHolidaysFileSerializer, TakesMembersOfAnotherTypeAsMissing)
{
    SetFiles files;
    const auto read = BankHolidaysFileSerializer().read(files.write(u"holidays.json"_s, R"([
        {"holiday": "new_year", "date": " 2026-01-01 ", "domestic": true, "international": true,
         "iid": ["0700", "9000"]},
        {"holiday": 1, "date": "2026-01-02", "domestic": "true", "iid": "0700", "other": 3},
        {}
    ])"));
    ASSERT_TRUE(read.has_value());
    // `QString()` compares equal to an empty string, so this does not tell a null name from an
    // empty one.
    EXPECT_EQ(*read, (std::vector<BankHolidaysFileSerializer::Model>{
                         {u"new_year"_s, u" 2026-01-01 "_s, true, true, {u"0700"_s, u"9000"_s}},
                         {QString(), u"2026-01-02"_s, false, false, {}},
                         {QString(), QString(), false, false, {}}}));
}

// Valid JSON of the wrong shape gives the format error, even when it is a bare `true` or `null`.
// Text that does not parse and a file that cannot be opened keep the error domain of their source.
TEST(BankHolidaysFileSerializer, RejectsOtherShapesAndPassesOnParserErrors)
{
    for (const QByteArray &bad : {QByteArray(R"({"holiday": "x"})"), QByteArray("[1]"),
                                  QByteArray("true"), QByteArray("null")}) {
        SetFiles files;
        EXPECT_EQ(
            serializationError(BankHolidaysFileSerializer().read(files.write(u"h.json"_s, bad))),
            formatError())
            << bad.toStdString();
    }
    SetFiles files;
    const auto notJson = BankHolidaysFileSerializer().read(files.write(u"h.json"_s, "[{]"));
    ASSERT_FALSE(notJson.has_value());
    EXPECT_EQ(notJson.error().domain, jsonErrorDomain());
    const auto missing = BankHolidaysFileSerializer().read(files.path(u"none.json"_s));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().domain, u"QFileDevice"_s);
}

using Model = ConfigurationsUpdaterFileSerializer::Model;

TEST(ConfigurationsUpdaterFileSerializer, ReadsSettingsWithTheirTypes)
{
    SetFiles files;
    const auto read = ConfigurationsUpdaterFileSerializer().read(files.write(u"config.json"_s, R"([
        {"name": "executionDateValidity", "defaultValue": null, "values": []},
        {"name": "showFileFormat", "defaultValue": "pain", "values": [
            {"from": 700, "to": 799, "value": true},
            {"from": -5, "to": 2147483647, "value": 1.5},
            {"from": 1, "to": 2, "value": "dta"}]},
        {"name": "hasFeeDebitAccount", "defaultValue": 0, "values": [], "comment": 1}
    ])"));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 3u);
    // A JSON null is allowed as a default and arrives as an invalid `QVariant`. As the value of a
    // range it is refused, as the next test shows.
    EXPECT_FALSE(read->at(0).defaultValue.isValid());
    EXPECT_EQ(read->at(1).defaultValue, QVariant(u"pain"_s));
    ASSERT_EQ(read->at(1).values.size(), 3u);
    EXPECT_EQ(read->at(1).values[0].from, 700);
    EXPECT_EQ(read->at(1).values[0].to, 799);
    // The type itself is compared because a `QVariant` converts freely: a 1 read as a number would
    // also pass as true.
    EXPECT_EQ(read->at(1).values[0].value.metaType().id(), QMetaType::Bool);
    EXPECT_EQ(read->at(1).values[1].to, 2147483647);
    EXPECT_EQ(read->at(1).values[1].value.toDouble(), 1.5);
    EXPECT_EQ(read->at(1).values[2].value, QVariant(u"dta"_s));
    // Both 0 and false convert to the integer 0, so the type check is what proves the number was
    // not read as a boolean.
    EXPECT_NE(read->at(2).defaultValue.metaType().id(), QMetaType::Bool);
    EXPECT_EQ(read->at(2).defaultValue.toInt(), 0);
}

TEST(ConfigurationsUpdaterFileSerializer, NamesTheFirstMissingOrMistypedMember)
{
    const auto setting = [](const QByteArray &members) { return "[{" + members + "}]"; };
    // Puts the members into a range of an otherwise complete setting, so that an error can come
    // from the range alone.
    const auto range = [&setting](const QByteArray &members) {
        return setting(R"("name": "n", "defaultValue": 1, "values": [{)" + members + "}]");
    };
    // Each case has a single fault. The limits of `from` and `to` are those of a 32-bit integer:
    // 2147483647 is read in the test above, while 2147483648 and -2147483649 are refused here.
    // Fractions, booleans and numbers in quotes are not converted, and an empty text counts as no
    // value.
    const struct {
        QByteArray json;
        platform::Error error;
    } cases[] = {
        {setting(R"("defaultValue": 1, "values": [])"), Model::toError(Model::Error::name)},
        {setting(R"("name": 3, "defaultValue": 1, "values": [])"),
         Model::toError(Model::Error::name)},
        {setting(R"("name": "n", "values": [])"), Model::toError(Model::Error::defaultValue)},
        {setting(R"("name": "n", "defaultValue": 1, "values": {})"),
         Model::toError(Model::Error::values)},
        {setting(R"("name": "n", "defaultValue": 1)"), Model::toError(Model::Error::values)},
        {range(R"("from": 1.5, "to": 2, "value": 1)"),
         Model::Value::toError(Model::Value::Error::from)},
        {range(R"("from": true, "to": 2, "value": 1)"),
         Model::Value::toError(Model::Value::Error::from)},
        {range(R"("from": 2147483648, "to": 2, "value": 1)"),
         Model::Value::toError(Model::Value::Error::from)},
        {range(R"("from": 1, "to": "2", "value": 1)"),
         Model::Value::toError(Model::Value::Error::to)},
        {range(R"("from": 1, "to": -2147483649, "value": 1)"),
         Model::Value::toError(Model::Value::Error::to)},
        {range(R"("from": 1, "to": 2, "value": "")"),
         Model::Value::toError(Model::Value::Error::value)},
        {range(R"("from": 1, "to": 2, "value": null)"),
         Model::Value::toError(Model::Value::Error::value)},
        {range(R"("from": 1, "to": 2)"), Model::Value::toError(Model::Value::Error::value)},
    };
    for (const auto &item : cases) {
        SetFiles files;
        const auto read =
            ConfigurationsUpdaterFileSerializer().read(files.write(u"c.json"_s, item.json));
        ASSERT_FALSE(read.has_value()) << item.json.toStdString();
        EXPECT_EQ(read.error(), item.error) << item.json.toStdString();
    }
    // A root that is not an array has no member to name, so it gets the general format error.
    SetFiles files;
    EXPECT_EQ(serializationError(
                  ConfigurationsUpdaterFileSerializer().read(files.write(u"c.json"_s, "{}"))),
              formatError());
    const auto notJson = ConfigurationsUpdaterFileSerializer().read(files.write(u"c.json"_s, "["));
    ASSERT_FALSE(notJson.has_value());
    EXPECT_EQ(notJson.error().domain, jsonErrorDomain());
}

} // namespace
} // namespace tarnwick
