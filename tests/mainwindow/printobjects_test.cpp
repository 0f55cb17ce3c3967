/*
 * Exercises the values a printout is built from: per-currency totals, an amount shown with its
 * currency code, dates as text, and the object that bundles payments, database name and print
 * moment. Expected totals are built from literals and compared as whole lists, so the order of the
 * currencies is checked as well as the sums. Tests on stored payments go through a fixture, which
 * also supplies the fixed moment the dates are compared with.
 */
#include "printfixture.h"

#include <mainwindow/print/currencyprintinfo.h>
#include <mainwindow/print/paymentsprintobject.h>
#include <mainwindow/print/printabledates.h>
#include <platform/decimal.h>

#include <QLocale>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace tarnwick {

// GoogleTest finds this by argument-dependent lookup, which does not look into the unnamed
// namespace below; moved there, it would no longer shape the failure messages.
void PrintTo(const CurrencyPrintInfo &info, std::ostream *stream)
{
    *stream << '"' << info.currency().toStdString() << "\" "
            << info.amount().toString().toStdString() << " ×" << info.count();
}

namespace {

using platform::Decimal;

// The text must be a valid number, because the parsed result is dereferenced without a check.
Decimal decimal(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

CurrencyPrintInfo total(const char *currency, const char *amount, qint64 count)
{
    CurrencyPrintInfo info(QString::fromLatin1(currency));
    info.setAmount(decimal(amount));
    info.setCount(count);
    return info;
}

TEST(CurrencyTotals, MergesCodesInAnyCaseAndSortsWithoutCurrencyFirst)
{
    const QList<CurrencyAmount> amounts = {
        {u"chf"_s, decimal("0.1")},   {u"EUR"_s, decimal("99999999999999999999.99")},
        {std::nullopt, decimal("5")}, {u"CHF"_s, decimal("0.2")},
        {u"CHF"_s, std::nullopt},     {u"eur"_s, decimal("0.01")},
        {u""_s, std::nullopt},
    };
    // Missing and empty codes share one total: 5 plus no amount gives 5, counted twice. CHF is 0.1
    // + 0.2 with a third entry that adds only to the count. The EUR sum carries through more
    // digits than a double holds, so the addition has to be exact.
    const QList<CurrencyPrintInfo> expected = {
        total("", "5", 2),
        total("CHF", "0.3", 3),
        total("EUR", "100000000000000000000", 2),
    };
    EXPECT_EQ(currencyTotals(amounts), expected);
    EXPECT_TRUE(currencyTotals(QList<CurrencyAmount>()).isEmpty());
}

TEST(CurrencyTotals, SumsStoredPayments)
{
    test::PrintFixture fixture;
    const QList<Payment *> payments = {
        fixture.payment("10.05", u"chf"_s),
        fixture.payment(nullptr, u"EUR"_s),
        fixture.payment("20", u"CHF"_s),
    };
    // The EUR payment without an amount still gets a total: sum 0, count 1.
    const QList<CurrencyPrintInfo> expected = {total("CHF", "30.05", 2), total("EUR", "0", 1)};
    EXPECT_EQ(currencyTotals(payments), expected);
}

TEST(CurrencyPrintInfo, DisplaysTheAmountWithTheISOCodeInTheCurrentLocale)
{
    CurrencyPrintInfo info(u"CHF"_s);
    info.setAmount(decimal("1234.5"));
    {
        test::LocaleScope locale(QLocale(QLocale::German, QLocale::Switzerland));
        // The code is joined to the number by a no-break space, and 1234.5 is filled up to two
        // decimals; only the grouping mark differs between the two locales.
        EXPECT_EQ(info.displayAmount(), u"CHF\u00a01\u2019234.50"_s);
    }
    {
        test::LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(info.displayAmount(), u"CHF\u00a01,234.50"_s);
    }
    EXPECT_EQ(CurrencyPrintInfo(QString()).displayAmount(), QString());
}

TEST(PrintableDates, FollowTheCurrentLocaleInZurichTime)
{
    // This moment is 08:15 UTC on the day summer time begins in Zurich, hence 10:15 in the texts
    // below.
    const QDateTime moment = test::PrintFixture::pinnedNow();
    {
        test::LocaleScope locale(QLocale(QLocale::German, QLocale::Switzerland));
        EXPECT_EQ(printableShortDate(moment), u"31.03.24"_s);
        EXPECT_EQ(printableMediumDate(moment), u"31.03.2024"_s);
        EXPECT_EQ(printableShortDateTime(moment), u"31.03.24, 10:15"_s);
        EXPECT_EQ(printableMediumDateTime(moment), u"31.03.2024, 10:15"_s);
    }
    {
        test::LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(printableShortDate(moment), u"3/31/24"_s);
        EXPECT_EQ(printableMediumDate(moment), u"Mar 31, 2024"_s);
        // A narrow no-break space stands before AM; an ordinary space would not match.
        EXPECT_EQ(printableShortDateTime(moment), u"3/31/24, 10:15\u202fAM"_s);
        EXPECT_EQ(printableMediumDateTime(moment), u"Mar 31, 2024, 10:15\u202fAM"_s);
    }
}

TEST(PaymentsPrintObject, TakesThePrintMomentFromTheClockAndTotalsThePayments)
{
    test::PrintFixture fixture;
    const QList<Payment *> payments = fixture.samplePayments();
    // The constructor is given no date, so the fixture must already be in place when it reads the
    // clock.
    const PaymentsPrintObject object(payments, u"Finanzen"_s);
    EXPECT_EQ(object.payments(), payments);
    EXPECT_EQ(object.creationDate(), test::PrintFixture::pinnedNow());
    EXPECT_EQ(object.databaseName(), u"Finanzen"_s);
    const QList<CurrencyPrintInfo> expected = {total("", "10", 1), total("CHF", "1234.5", 1),
                                               total("EUR", "99.95", 1)};
    EXPECT_EQ(object.currenciesInfoArray(), expected);

    const PaymentsPrintObject empty({}, {});
    EXPECT_TRUE(empty.payments().isEmpty());
    EXPECT_TRUE(empty.currenciesInfoArray().isEmpty());
}

} // namespace
} // namespace tarnwick
