#include <support/rules/paymentrulesfixture.h>

#include <rules/izvutils.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::PaymentRulesFixture;

void row(PaymentRulesFixture &fixture, const QString &product, int accountType,
         const QVariant &country, const QVariant &currency, const QVariant &isOurCost = false,
         const QVariant &isUrgent = false)
{
    fixture.insert(u"InternationalPayment"_s, {{u"product"_s, product},
                                               {u"rawAccountType"_s, accountType},
                                               {u"countryCode"_s, country},
                                               {u"currencyCode"_s, currency},
                                               {u"isOurCost"_s, isOurCost},
                                               {u"isUrgent"_s, isUrgent}});
}

void fill(PaymentRulesFixture &fixture)
{
    row(fixture, u"GI"_s, 1, u"us"_s, u"usd"_s, true, false);
    row(fixture, u"gi"_s, 1, u"US"_s, u"usd"_s, false, true);
    row(fixture, u"GI"_s, 1, u"de"_s, u"eur"_s);
    row(fixture, u"GI"_s, 1, u"de"_s, u"chf"_s);
    row(fixture, u"GI"_s, 1, u"ch"_s, u"chf"_s);
    row(fixture, u"GI"_s, 1, u"CH"_s, u"eur"_s);
    row(fixture, u"GI"_s, 1, QVariant(), u"eur"_s);
    row(fixture, u"GI"_s, 1, u"de"_s, QVariant());
    row(fixture, u"GI"_s, 2, u"fr"_s, u"eur"_s, true, true);
    row(fixture, u"CI"_s, 1, u"it"_s, u"eur"_s, true, true);
}

TEST(IZVUtils, CountriesPerKindOfAccount)
{
    PaymentRulesFixture fixture;
    fill(fixture);
    const IZVUtils utils(&fixture.masterData());
    EXPECT_EQ(utils.countries(u"CHF"_s), (QStringList{u"US"_s, u"de"_s, u"us"_s}));
    EXPECT_EQ(utils.countries(u"chf"_s), utils.countries(u"CHF"_s));
    EXPECT_EQ(utils.countries(u"EUR"_s), QStringList{u"fr"_s});
    EXPECT_EQ(utils.countries(u""_s), QStringList{u"fr"_s});
    EXPECT_EQ(utils.countries(u"CHF"_s, IZVUtils::Product::CI), QStringList{u"it"_s});
}

TEST(IZVUtils, CurrenciesOfACountryEachOnce)
{
    PaymentRulesFixture fixture;
    fill(fixture);
    const IZVUtils utils(&fixture.masterData());
    EXPECT_EQ(utils.currencies(u"CHF"_s, u"DE"_s), (QStringList{u"chf"_s, u"eur"_s}));
    EXPECT_EQ(utils.currencies(u"CHF"_s, u"us"_s), QStringList{u"usd"_s});
    EXPECT_EQ(utils.currencies(u"EUR"_s, u"DE"_s), QStringList());
    EXPECT_EQ(utils.currencies(u"CHF"_s, u"JP"_s), QStringList());
}

TEST(IZVUtils, FeeAndUrgencyOptions)
{
    PaymentRulesFixture fixture;
    fill(fixture);
    const IZVUtils utils(&fixture.masterData());
    EXPECT_TRUE(utils.isOurCostAllowed(u"CHF"_s, u"US"_s, u"USD"_s));
    EXPECT_TRUE(utils.isUrgentAllowed(u"chf"_s, u"us"_s, u"Usd"_s));
    EXPECT_FALSE(utils.isOurCostAllowed(u"CHF"_s, u"DE"_s, u"EUR"_s));
    EXPECT_FALSE(utils.isUrgentAllowed(u"CHF"_s, u"FR"_s, u"EUR"_s));
    EXPECT_TRUE(utils.isUrgentAllowed(u"EUR"_s, u"FR"_s, u"EUR"_s));
    EXPECT_FALSE(utils.isOurCostAllowed(u"EUR"_s, u"FR"_s, u"USD"_s));
}

TEST(IZVUtils, TellsARefusedFeeOptionFromAnUnknownOne)
{
    PaymentRulesFixture fixture;
    fill(fixture);
    // The copy that comes with the program knows countries and currencies, not the conditions.
    row(fixture, u"GI"_s, 1, u"pl"_s, u"pln"_s, QVariant(), QVariant());
    const IZVUtils utils(&fixture.masterData());
    using Condition = IZVUtils::Condition;
    EXPECT_EQ(utils.ourCostCondition(u"CHF"_s, u"US"_s, u"USD"_s), Condition::allowed);
    EXPECT_EQ(utils.ourCostCondition(u"CHF"_s, u"DE"_s, u"EUR"_s), Condition::notAllowed);
    EXPECT_EQ(utils.ourCostCondition(u"CHF"_s, u"PL"_s, u"PLN"_s), Condition::unknown);
    EXPECT_EQ(utils.ourCostCondition(u"EUR"_s, u"PL"_s, u"PLN"_s), Condition::notAllowed);
    EXPECT_FALSE(utils.isOurCostAllowed(u"CHF"_s, u"PL"_s, u"PLN"_s));
    EXPECT_FALSE(utils.isUrgentAllowed(u"CHF"_s, u"PL"_s, u"PLN"_s));
    EXPECT_EQ(utils.countries(u"CHF"_s).count(u"pl"_s), 1);
}

TEST(IZVUtils, NothingWithoutRowsOrStore)
{
    PaymentRulesFixture fixture;
    for (const IZVUtils &utils : {IZVUtils(&fixture.masterData()), IZVUtils(nullptr)}) {
        EXPECT_TRUE(utils.countries(u"CHF"_s).isEmpty());
        EXPECT_TRUE(utils.currencies(u"CHF"_s, u"DE"_s).isEmpty());
        EXPECT_FALSE(utils.isOurCostAllowed(u"CHF"_s, u"DE"_s, u"EUR"_s));
        EXPECT_FALSE(utils.isUrgentAllowed(u"CHF"_s, u"DE"_s, u"EUR"_s));
    }
}

} // namespace
} // namespace tarnwick
