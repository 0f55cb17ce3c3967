#include <support/rules/accountsfixture.h>

#include <masterdata/configurationentity.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(ConfigurationEntity, RangeValueOrDefaultByClearingNumber)
{
    test::AccountsMasterData masterData;
    const struct {
        QString name;
        QString iid;
        std::optional<bool> value;
    } cases[] = {
        {u"showFileFormat"_s, u"0700"_s, true},   {u"showFileFormat"_s, u"799"_s, true},
        {u"showFileFormat"_s, u"00750"_s, true},  {u"showFileFormat"_s, u"800"_s, false},
        {u"showFileFormat"_s, u"699"_s, false},   {u"SHOWFILEFORMAT"_s, u"0700"_s, true},
        {u"showFileFormat"_s, u"AB12C"_s, false}, {u"showFileFormat"_s, u""_s, false},
        {u"unknown"_s, u"0700"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.name + u" "_s + c.iid).toStdString());
        const auto value = ConfigurationEntity::boolValue(c.name, c.iid, masterData.context());
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, c.value);
    }
    const auto number =
        ConfigurationEntity::intValue(u"showFileFormat"_s, u"700"_s, masterData.context());
    ASSERT_TRUE(number);
    EXPECT_EQ(*number, 1);
}

TEST(ConfigurationEntity, MissingAndNonNumericValues)
{
    test::AccountsMasterData masterData;
    platform::ManagedObject *days = masterData.insertSetting(u"executionDateValidity"_s, 90);
    masterData.insertRange(*days, 700, 799, QVariant());
    masterData.insertRange(*days, 900, 999, u"60"_s);
    masterData.insertSetting(u"noDefault"_s, QVariant());
    masterData.insertSetting(u"textDefault"_s, u"1"_s);
    masterData.save();

    const struct {
        QString name;
        QString iid;
        std::optional<qint64> value;
    } cases[] = {
        {u"executionDateValidity"_s, u"750"_s, 90},           // range without value
        {u"executionDateValidity"_s, u"950"_s, std::nullopt}, // a text is no number
        {u"executionDateValidity"_s, u"100"_s, 90},
        {u"noDefault"_s, u"100"_s, std::nullopt},
        {u"textDefault"_s, u"100"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.name + u" "_s + c.iid).toStdString());
        const auto value = ConfigurationEntity::intValue(c.name, c.iid, masterData.context());
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, c.value);
    }
}

TEST(ConfigurationEntity, NarrowestRangeWinsAndReversedRangesHoldNothing)
{
    test::AccountsMasterData masterData;
    platform::ManagedObject *limit = masterData.insertSetting(u"limit"_s, 0);
    masterData.insertRange(*limit, 1, 9999, 1);
    masterData.insertRange(*limit, 700, 799, 2);
    masterData.insertRange(*limit, 750, 760, 3);
    masterData.insertRange(*limit, 740, 750, 4);
    masterData.insertRange(*limit, 5000, 4000, 5);
    masterData.save();

    const struct {
        QString iid;
        qint64 value;
    } cases[] = {
        {u"10"_s, 1},   {u"700"_s, 2}, {u"755"_s, 3},
        {u"745"_s, 4},  {u"750"_s, 4}, // two ranges of equal width: the lower start wins
        {u"4500"_s, 1}, {u"-5"_s, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.iid.toStdString());
        const auto value = ConfigurationEntity::intValue(u"limit"_s, c.iid, masterData.context());
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, c.value);
    }
}

TEST(ConfigurationEntity, FetchErrorIsAnErrorValue)
{
    test::AccountsMasterData incomplete(false);
    const auto value =
        ConfigurationEntity::boolValue(u"showFileFormat"_s, u"700"_s, incomplete.context());
    EXPECT_FALSE(value);
    EXPECT_FALSE(
        ConfigurationEntity::intValue(u"showFileFormat"_s, u"700"_s, incomplete.context()));
}

} // namespace
} // namespace tarnwick
