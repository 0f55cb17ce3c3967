#include <support/rules/preferencesfixture.h>

#include <model/debitaccount.h>
#include <model/masterdatamodel.h>
#include <platform/userdefaults.h>
#include <rules/bankholidaytest.h>
#include <rules/defaultexecutiondate.h>
#include <model/newpaymentdefaults.h>
#include <rules/masterdatacontext.h>

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::PreferencesFixture;
namespace keys = executionDateKeys;

QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

struct DateCase {
    const char *name;
    QDateTime now;
    qint64 rule;
    std::optional<qint64> n;
    std::optional<qint64> banking;
    QDateTime expected;
};

class DefaultExecutionDateRules : public ::testing::TestWithParam<DateCase> {};

TEST_P(DefaultExecutionDateRules, givesTheDateOfTheRule)
{
    PreferencesFixture fixture;
    const DateCase &c = GetParam();
    PreferencesFixture::pin(c.now);
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setValue(keys::useExecutionDateIndex, c.rule);
    if (c.n)
        defaults.setValue(c.rule == 2 ? keys::dayOfMonth : keys::today, *c.n);
    if (c.banking)
        defaults.setValue(keys::bankingDayPreferences, *c.banking);
    EXPECT_EQ(defaultExecutionDate(nullptr), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultExecutionDateRules,
    ::testing::Values(
        DateCase{"ruleZeroWithoutStoredDate", at(2024, 6, 5, 10), 0, {}, {}, at(2024, 6, 6, 10)},
        DateCase{"todayPlusNothingIsNow", at(2024, 6, 5, 10, 7), 1, 0, {}, at(2024, 6, 5, 10, 7)},
        DateCase{"oneDayAcrossTheAutumnChangeKeepsTheClock",
                 at(2024, 10, 26, 10),
                 1,
                 1,
                 {},
                 at(2024, 10, 27, 10)},
        DateCase{"oneDayAcrossTheSpringChangeKeepsTheClock",
                 at(2024, 3, 30, 23, 30),
                 1,
                 1,
                 {},
                 at(2024, 3, 31, 23, 30)},
        DateCase{
            "negativeOffsetFallsBackToTomorrow", at(2024, 6, 5, 10), 1, -3, {}, at(2024, 6, 6, 10)},
        DateCase{"hugeOffsetIsClamped",
                 at(2024, 6, 5, 10),
                 1,
                 1'000'000'000,
                 {},
                 at(2024, 6, 5, 10).addDays(36500)},
        DateCase{"dayOfMonthToday", at(2024, 5, 15, 10), 2, 15, {}, at(2024, 5, 15)},
        DateCase{
            "dayOfMonthPassedGoesToNextMonth", at(2024, 5, 15, 10), 2, 10, {}, at(2024, 6, 10)},
        DateCase{
            "dayOfMonthBeyondAThirtyDayMonth", at(2024, 6, 20, 10), 2, 31, {}, at(2024, 6, 30)},
        DateCase{"dayOfMonthIntoShortFebruary", at(2024, 1, 31, 10), 2, 30, {}, at(2024, 2, 29)},
        DateCase{"dayOfMonthWrapsDecember", at(2024, 12, 20, 10), 2, 5, {}, at(2025, 1, 5)},
        DateCase{"dayOfMonthAbsentIsTheFirst", at(2024, 12, 20, 10), 2, {}, {}, at(2025, 1, 1)},
        DateCase{"lastDayOfMonthOnThatDay", at(2024, 6, 30, 18), 3, {}, {}, at(2024, 6, 30)},
        DateCase{"lastDayOfMonth", at(2024, 3, 10, 18), 3, {}, {}, at(2024, 3, 31)},
        DateCase{"unknownRuleIsTomorrow", at(2024, 6, 5, 10), 9, {}, {}, at(2024, 6, 6, 10)},
        DateCase{"nextLeavesTheWeekend", at(2024, 6, 7, 10), 1, 1, 2, at(2024, 6, 10, 10)},
        DateCase{"nextAcrossTheAutumnChangeKeepsTheClock", at(2024, 10, 25, 10), 1, 1, 2,
                 at(2024, 10, 28, 10)},
        DateCase{"previousStopsOnTomorrow", at(2024, 6, 7, 10), 1, 2, 1, at(2024, 6, 8, 10)},
        DateCase{"previousGoesBackToFriday", at(2024, 6, 5, 10), 1, 11, 1, at(2024, 6, 14, 10)},
        DateCase{"adjustmentZeroIsNone", at(2024, 6, 7, 10), 1, 1, 0, at(2024, 6, 8, 10)},
        DateCase{"adjustmentThreeIsNone", at(2024, 6, 7, 10), 1, 1, 3, at(2024, 6, 8, 10)}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(DefaultExecutionDate, ruleZeroTakesTheLastDateUnlessItHasPassed)
{
    PreferencesFixture fixture;
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setValue(keys::bankingDayPreferences, qint64(2));
    PreferencesFixture::pin(at(2024, 6, 5, 10));
    defaults.setValue(newPaymentDefaultKeys::lastExecutionDate, at(2024, 6, 20, 7, 45));
    EXPECT_EQ(defaultExecutionDate(nullptr), at(2024, 6, 20, 7, 45));

    // A week old: tomorrow, left on its Saturday.
    PreferencesFixture::pin(at(2024, 6, 7, 10));
    defaults.setValue(newPaymentDefaultKeys::lastExecutionDate, at(2024, 5, 31, 9));
    EXPECT_EQ(defaultExecutionDate(nullptr), at(2024, 6, 8, 10));
}

// Earlier versions remembered the date of a payment saved unchanged as the moment in UTC that
// began its day where it was saved; it is still offered on that day, whatever the zone now.
TEST(DefaultExecutionDate, ruleZeroReadsTheDaysEarlierVersionsKeptAsMomentsInUTC)
{
    PreferencesFixture fixture;
    PreferencesFixture::pin(at(2024, 6, 5, 10));
    for (const char *zone : {"Pacific/Auckland", "Europe/Zurich", "America/Los_Angeles"}) {
        SCOPED_TRACE(zone);
        const QDateTime kept = QDateTime(QDate(2024, 6, 20), QTime(0, 0), QTimeZone(zone)).toUTC();
        platform::UserDefaults::standard().setValue(newPaymentDefaultKeys::lastExecutionDate, kept);
        EXPECT_EQ(defaultExecutionDate(nullptr), at(2024, 6, 20));
    }
}

TEST(DefaultExecutionDate, bankHolidaysOfTheDefaultAccountCountOnlyWithADocument)
{
    PreferencesFixture fixture;
    auto *account = fixture.context->insert<DebitAccount>(u"DebitAccount"_s);
    account->setNumber(test::ibanOfBank762);
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setValue(keys::useExecutionDateIndex, qint64(1));
    defaults.setValue(keys::today, qint64(1));
    defaults.setValue(keys::bankingDayPreferences, qint64(2));
    PreferencesFixture::pin(at(2024, 6, 7, 10));
    fixture.addHoliday(QDate(2024, 6, 10), u"00762"_s);
    fixture.addHoliday(QDate(2024, 6, 11), u"09000"_s);

    EXPECT_EQ(defaultExecutionDate(fixture.context.get()), at(2024, 6, 11, 10));
    EXPECT_EQ(defaultExecutionDate(nullptr), at(2024, 6, 10, 10));

    // Backwards, a Friday holiday moves the Sunday to Thursday.
    PreferencesFixture::pin(at(2024, 6, 5, 10));
    defaults.setValue(keys::today, qint64(11));
    defaults.setValue(keys::bankingDayPreferences, qint64(1));
    fixture.addHoliday(QDate(2024, 6, 14));
    EXPECT_EQ(defaultExecutionDate(fixture.context.get()), at(2024, 6, 13, 10));
}

TEST(DefaultExecutionDate, readsTheHolidaysOfTheMasterData)
{
    PreferencesFixture fixture;
    auto master = platform::PersistentStore::openInMemory(masterDataModel());
    ASSERT_TRUE(master.has_value());
    auto masterContext = platform::ObjectContext::create(*master);
    ASSERT_TRUE(masterContext.has_value());
    for (const auto &[day, iids] :
         {std::pair(u"2024-06-10"_s, u"762|9000"_s), {u"2024-06-11"_s, u"8390"_s}}) {
        platform::ManagedObject *holiday = (*masterContext)->insertObject(u"Holiday"_s);
        holiday->setValue(u"dateString"_s, day);
        holiday->setValue(u"iids"_s, iids);
        holiday->setValue(u"isDomestic"_s, true);
        holiday->setValue(u"isInternational"_s, true);
    }
    ASSERT_TRUE((*masterContext)->save().has_value());
    setMasterDataViewContext(masterContext->get());
    setBankHolidayTest({});

    fixture.context->insert<DebitAccount>(u"DebitAccount"_s)->setNumber(test::ibanOfBank762);
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setValue(keys::useExecutionDateIndex, qint64(1));
    defaults.setValue(keys::today, qint64(1));
    defaults.setValue(keys::bankingDayPreferences, qint64(2));
    PreferencesFixture::pin(at(2024, 6, 7, 10));
    EXPECT_EQ(defaultExecutionDate(fixture.context.get()), at(2024, 6, 11, 10));
    setMasterDataViewContext(nullptr);
}

TEST(DefaultExecutionDate, aHolidayEveryDayCannotHoldTheProgram)
{
    PreferencesFixture fixture;
    fixture.context->insert<DebitAccount>(u"DebitAccount"_s)->setNumber(test::ibanOfBank762);
    setBankHolidayTest([](QDate, const QString &, PaymentViewType) { return true; });
    platform::UserDefaults::standard().setValue(keys::bankingDayPreferences, qint64(2));
    PreferencesFixture::pin(at(2024, 6, 5, 10));
    EXPECT_TRUE(defaultExecutionDate(fixture.context.get()).isValid());
}

TEST(NewPaymentAccessors, readWrongTypesAsAbsent)
{
    PreferencesFixture fixture;
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    EXPECT_EQ(bankingDayPreferences(), std::nullopt);
    EXPECT_EQ(preferencesNewPaymentDayOfMonth(), 1);
    EXPECT_EQ(preferencesNewPaymentToday(), 0);
    defaults.setValue(keys::bankingDayPreferences, qint32(1));
    EXPECT_EQ(bankingDayPreferences(), BankingDayPreferences::previous);
    defaults.setValue(keys::bankingDayPreferences, u"2"_s);
    EXPECT_EQ(bankingDayPreferences(), std::nullopt);
    defaults.setValue(keys::dayOfMonth, u"12"_s);
    EXPECT_EQ(preferencesNewPaymentDayOfMonth(), 1);
    defaults.setValue(keys::today, qint64(-50'000));
    EXPECT_EQ(preferencesNewPaymentToday(), -36'500);
}

TEST(NewPaymentAccessors, paymentTypeCountsOnlyAsThirtyTwoBitIntegerInRange)
{
    PreferencesFixture fixture;
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    struct Case {
        std::optional<QVariant> fixed;
        std::optional<qint32> last;
        PaymentViewType expected;
    };
    const Case cases[] = {
        {{}, {}, PaymentViewType::qr},
        {{}, 7, PaymentViewType::qr},
        {{}, -1, PaymentViewType::qr},
        {{}, 4, PaymentViewType::internationalCash},
        {QVariant(qint32(3)), 5, PaymentViewType::international},
        {QVariant(qint64(3)), 5, PaymentViewType::qr},
        {QVariant(u"3"_s), 2, PaymentViewType::national},
        {QVariant(qint32(7)), 2, PaymentViewType::qr},
    };
    for (const Case &c : cases) {
        PreferencesFixture::clearDefaults();
        if (c.fixed) {
            if (c.fixed->metaType() == QMetaType::fromType<qint32>())
                defaults.setValue(newPaymentDefaultKeys::usePaymentType, c.fixed->value<qint32>());
            else if (c.fixed->metaType() == QMetaType::fromType<qint64>())
                defaults.setValue(newPaymentDefaultKeys::usePaymentType, c.fixed->value<qint64>());
            else
                defaults.setValue(newPaymentDefaultKeys::usePaymentType, c.fixed->toString());
        }
        if (c.last)
            defaults.setValue(newPaymentDefaultKeys::lastPaymentType, *c.last);
        EXPECT_EQ(defaultPaymentType(), c.expected);
    }
}

} // namespace
} // namespace tarnwick
