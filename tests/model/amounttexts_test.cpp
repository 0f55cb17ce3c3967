#include <model/amounttexts.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

platform::Decimal decimal(const char16_t *text)
{
    return platform::Decimal::fromString(QStringView(text)).value_or(platform::Decimal(0));
}

// An amount named in an alert keeps every decimal it has: one refused for its third decimal
// must not read as an amount that would pass.
TEST(AmountTexts, TheExactFormKeepsEveryDecimalAndTheCurrencysOwn)
{
    const struct {
        const char16_t *amount;
        QByteArray locale;
        QString number;
    } cases[] = {
        {u"10.005", "en_US", u"10.005"_s},
        {u"0.001", "en_US", u"0.001"_s},
        {u"10.5", "en_US", u"10.50"_s},
        {u"100", "de_CH", u"100.00"_s},
        {u"1234.125", "de_CH", u"1\u2019234.125"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.amount).toStdString() + ' ' + c.locale.toStdString());
        const QString text = exactCurrencyCodeAmountText(decimal(c.amount), u"CHF"_s, c.locale);
        EXPECT_TRUE(text.contains(u"CHF"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.number)) << text.toStdString();
    }
    // The rounded form stays as it was for every other place.
    EXPECT_FALSE(
        currencyCodeAmountText(decimal(u"10.005"), u"CHF"_s, "en_US").contains(u"10.005"_s));
}

} // namespace
} // namespace tarnwick
