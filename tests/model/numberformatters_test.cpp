#include <model/numberformatters.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(NumberFormatters, CurrencyISOFollowsTheLocale)
{
    const struct {
        const char *amount;
        const char *currency;
        QByteArray locale;
        QString expected;
    } cases[] = {
        {"1234567.5", "CHF", "de_CH", u"CHF\u00A01’234’567.50"_s},
        {"-0.05", "CHF", "de_CH", u"CHF-0.05"_s},
        {"1234567.5", "EUR", "de_CH", u"EUR\u00A01’234’567.50"_s},
        {"1234567.5", "CHF", "en_US", u"CHF\u00A01,234,567.50"_s},
        {"1234.5", "EUR", "fr_FR", u"1\u202F234,50\u00A0EUR"_s},
        // 29 integer digits: a double would have lost the cents long before.
        {"12345678901234567890123456789.01", "CHF", "de_CH",
         u"CHF\u00A012’345’678’901’234’567’890’123’456’789.01"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(tarnwick::currencyISOString(QString::fromLatin1(c.amount),
                                              QString::fromLatin1(c.currency), c.locale),
                  c.expected);
    }
}

TEST(NumberFormatters, CurrencyISOUsesTheCurrentLocale)
{
    // The tests run in de_CH.
    EXPECT_EQ(tarnwick::currencyISOString(u"1234567.5", u"CHF"), u"CHF\u00A01’234’567.50"_s);
}

TEST(NumberFormatters, RefusesWhatIsNoAmount)
{
    for (const auto *amount : {"", "abc", "NaN", "Infinity", "1,5", "1.2.3", "-", "12abc"}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(tarnwick::currencyISOString(QString::fromLatin1(amount), u"CHF"), std::nullopt);
    }
    for (const auto *currency : {"", "chf", "CH", "CHFX"}) {
        SCOPED_TRACE(currency);
        EXPECT_EQ(tarnwick::currencyISOString(u"1", QString::fromLatin1(currency)), std::nullopt);
    }
}
