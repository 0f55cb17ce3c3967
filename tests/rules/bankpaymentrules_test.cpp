/*
 * Checks the rules that decide whether a bank would take a payment's amount, currency, BIC,
 * reference and name. The functions of BankPaymentRules are called with plain values and keep no
 * state between the calls here, so the tests can run in any order. The decimals build on one
 * another: a currency has its minor units, and the format of the debit account can narrow them
 * further. Amounts are parsed from text because binary fractions could not hold values such as
 * 10.005 exactly.
 */
#include <model/debitaccountcodes.h>
#include <rules/bankpaymentrules.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(BankPaymentRules, JudgesAmountsCurrenciesAndBICsAsTheBanksDo)
{
    const auto decimal = [](const char16_t *text) {
        return platform::Decimal::fromString(QStringView(text)).value();
    };
    // It is the value that counts, not the way it was written: 10.050 equals 10.05 and passes,
    // while 0.004 must not be rounded to zero first.
    EXPECT_TRUE(BankPaymentRules::hasAtMostTwoDecimals(decimal(u"10.05")));
    EXPECT_TRUE(BankPaymentRules::hasAtMostTwoDecimals(decimal(u"10.050")));
    EXPECT_FALSE(BankPaymentRules::hasAtMostTwoDecimals(decimal(u"10.005")));
    EXPECT_FALSE(BankPaymentRules::hasAtMostTwoDecimals(decimal(u"0.004")));

    for (const QString &code : {u"CHF"_s, u"EUR"_s, u"USD"_s, u"GBP"_s})
        EXPECT_TRUE(BankPaymentRules::isKnownCurrency(code)) << code.toStdString();
    // The look-up is strict about case and length. XXX is refused although ISO 4217 defines it,
    // since it stands for no currency.
    for (const QString &code : {u"XXX"_s, u"chf"_s, u"CH"_s, u"ABC"_s, QString()})
        EXPECT_FALSE(BankPaymentRules::isKnownCurrency(code)) << code.toStdString();

    // A BIC has 8 or 11 characters, and digits are allowed in the branch part, as in 80A.
    for (const QString &bic : {u"COBADEFF"_s, u"COBADEFFXXX"_s, u"UBSWCHZH80A"_s})
        EXPECT_TRUE(BankPaymentRules::isBIC(bic)) << bic.toStdString();
    // Nothing is repaired here: lower case, an inner blank, a leading digit and lengths of 7 or 10
    // are refused. The last one has the right length of 11 but contains a letter outside A to Z.
    for (const QString &bic : {u"cobadeffxxx"_s, u"COBADEF"_s, u"COBADEFFXX"_s, u"COBA DEFF"_s,
                               u"1OBADEFF"_s, u"COBADEFFÄXX"_s})
        EXPECT_FALSE(BankPaymentRules::isBIC(bic)) << bic.toStdString();
}

// Decimals by ISO 4217, where a bank transfer takes them; a DTA file carries two at most.
TEST(BankPaymentRules, AmountsHaveTheDecimalsOfTheirCurrencyAndFile)
{
    const struct {
        const char *currency;
        // Zero and nothing differ: zero means a currency without decimals, such as JPY, while
        // nothing means the code is not known.
        std::optional<int> minorUnits;
    } currencies[] = {
        {"CHF", 2},
        {"EUR", 2},
        {"USD", 2},
        {"JPY", 0},
        {"KRW", 0},
        {"ISK", 0},
        {"CLP", 0},
        {"BHD", 3},
        {"KWD", 3},
        {"TND", 3},
        {"IQD", 3},
        // ICU gives the decimals of the cash for these; ISO 4217 and the banks have two.
        {"RSD", 2},
        {"ALL", 2},
        {"LBP", 2},
        {"XXX", std::nullopt},
        {"jpy", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : currencies)
        EXPECT_EQ(BankPaymentRules::minorUnits(QString::fromLatin1(c.currency)), c.minorUnits)
            << c.currency;

    const auto decimal = [](const char16_t *text) {
        return platform::Decimal::fromString(QStringView(text)).value();
    };
    using Format = std::optional<DebitAccountFormat>;
    // The smaller of the two limits applies. BHD has three decimals, so 1.234 passes for iso but
    // not for dta, where 1.23 does. JPY stays at none in both, yet 1000.00 passes because its
    // decimals are zeros.
    const struct {
        const char16_t *amount;
        const char *currency;
        // May be empty, as for an account whose format is not known; the currency's own decimals
        // must still be enforced then. The row with "jpy" shows this, and also that lower case is
        // not judged with the two decimals of an unknown code, which would let 1000.50 through.
        Format format;
        bool allowed;
    } amounts[] = {
        {u"1000", "JPY", DebitAccountFormat::iso, true},
        {u"1000.00", "JPY", DebitAccountFormat::iso, true},
        {u"1000.50", "JPY", DebitAccountFormat::iso, false},
        {u"1000.50", "JPY", DebitAccountFormat::dta, false},
        {u"1000.50", "jpy", std::nullopt, false},
        {u"1.234", "BHD", DebitAccountFormat::iso, true},
        {u"1.2345", "BHD", DebitAccountFormat::iso, false},
        {u"1.234", "BHD", DebitAccountFormat::dta, false},
        {u"1.23", "BHD", DebitAccountFormat::dta, true},
        {u"10.05", "CHF", DebitAccountFormat::dta, true},
        {u"10.005", "CHF", DebitAccountFormat::iso, false},
        // A code the checks refuse on its own is judged with two decimals meanwhile.
        {u"10.05", "XYZ", DebitAccountFormat::iso, true},
    };
    for (const auto &c : amounts) {
        SCOPED_TRACE(QString::fromUtf16(c.amount).toStdString() + " " + c.currency);
        EXPECT_EQ(BankPaymentRules::hasAllowedDecimals(decimal(c.amount),
                                                       QString::fromLatin1(c.currency), c.format),
                  c.allowed);
    }
}

TEST(BankPaymentRules, TellsQRIBANsAndReferencesApart)
{
    // What makes it a QR-IBAN is the bank number in the fifth to ninth place, here 31999, within
    // the range 30000 to 31999. The third IBAN has 00762 there and is an ordinary one.
    EXPECT_TRUE(BankPaymentRules::isQRIBAN(u"CH44 3199 9123 0008 8901 2"_s));
    EXPECT_TRUE(BankPaymentRules::isQRIBAN(u"ch4431999123000889012"_s));
    EXPECT_FALSE(BankPaymentRules::isQRIBAN(u"CH93 0076 2011 6238 5295 7"_s));
    EXPECT_FALSE(BankPaymentRules::isQRIBAN(u"DE89 3704 0044 0532 0130 00"_s));

    EXPECT_TRUE(BankPaymentRules::isQRReference(u"21 00000 00003 13947 14300 09017"_s));
    // Only the last digit, the check digit, differs from the valid reference above.
    EXPECT_FALSE(BankPaymentRules::isQRReference(u"21 00000 00003 13947 14300 09018"_s));
    // Sixteen digits are too short for a QR reference of 27, though an ISR reference may have that
    // length, as shown below.
    EXPECT_FALSE(BankPaymentRules::isQRReference(u"3139471430009017"_s));

    EXPECT_TRUE(BankPaymentRules::isCreditorReference(u"RF18 5390 0754 7034"_s));
    EXPECT_TRUE(BankPaymentRules::isCreditorReference(u"rf18539007547034"_s));
    // The two digits after RF are check digits, so 19 in place of 18 is refused. Blanks and lower
    // case are accepted above, but hyphens are not.
    EXPECT_FALSE(BankPaymentRules::isCreditorReference(u"RF19539007547034"_s));
    EXPECT_FALSE(BankPaymentRules::isCreditorReference(u"RF18-5390-0754-7034"_s));

    EXPECT_TRUE(BankPaymentRules::isISRReference(u"210000000003139471430009017"_s));
    EXPECT_TRUE(BankPaymentRules::isISRReference(u"1234567890123456"_s));
    // One leading zero makes 28 digits, more than the 27 allowed, even though the number itself is
    // unchanged.
    EXPECT_FALSE(BankPaymentRules::isISRReference(u"0210000000003139471430009017"_s));

    // Judges the beginning only, so an IBAN that is still being typed counts. Letters without
    // digits, as in "Cash", do not.
    EXPECT_TRUE(BankPaymentRules::looksLikeIBAN(u"de89 3704"_s));
    EXPECT_FALSE(BankPaymentRules::looksLikeIBAN(u"123456789"_s));
    EXPECT_FALSE(BankPaymentRules::looksLikeIBAN(u"Cash"_s));
}

TEST(BankPaymentRules, ANameNeedsACharacterTheBanksCanWrite)
{
    EXPECT_TRUE(BankPaymentRules::hasWritableName(u"Müller"_s));
    EXPECT_TRUE(BankPaymentRules::hasWritableName(u"Иван"_s));
    EXPECT_FALSE(BankPaymentRules::hasWritableName(u"   "_s));
    // Visible characters are not enough: these two symbols contain no letter or digit.
    EXPECT_FALSE(BankPaymentRules::hasWritableName(u"\U0001F600\U0001F680"_s));
    // The soft hyphen is harmless between letters, while the same character alone is refused
    // below.
    EXPECT_TRUE(BankPaymentRules::hasWritableName(u"Meier\u00ADHuber"_s));
    EXPECT_TRUE(BankPaymentRules::hasWritableName(u"4B AG"_s));
    // What shows no letter or digit names no one, whatever the files would make of it.
    for (const QString &invisible :
         {u"\u00AD"_s, u"\u200D\u200C"_s, u"\u2060\uFEFF"_s, u" \u00A0\u2003\u200B "_s,
          u"\u00AD \u200D"_s, u"-"_s, u"\u00AD\u061C\u200E"_s}) {
        SCOPED_TRACE(invisible.toStdString());
        EXPECT_FALSE(BankPaymentRules::hasWritableName(invisible));
    }
}

// Banks limit a payment by what it is worth: one of a few thousand francs in won or rupiah has
// nine digits or more, one of a hundred million francs in any currency is a slip.
TEST(BankPaymentRules, TheAmountLimitFollowsTheCurrencysValue)
{
    // The limits for IDR and KRW are given only as ranges: the one for IDR lies between 150
    // billion and a trillion. The limit for CHF is pinned to the cent at 100 million.
    const struct {
        const char *currency;
        const char16_t *amount;
        bool fits;
    } cases[] = {
        {"CHF", u"100000000", true},      {"CHF", u"100000000.01", false},
        {"eur", u"100000001", false},     {"USD", u"100000001", false},
        {"IDR", u"150000000", true},      {"IDR", u"150000000000", true},
        {"IDR", u"1000000000001", false}, {"KRW", u"250000000", true},
        {"KRW", u"100000000001", false},  {"JPY", u"5000000000", true},
        {"VND", u"900000000", true},      {"HUF", u"2000000000", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.currency) + ' ' + QString::fromUtf16(c.amount).toStdString());
        const auto amount = platform::Decimal::fromString(QStringView(c.amount)).value();
        // The limit itself is still allowed, which is why exactly 100000000 francs fit and one
        // cent more does not.
        EXPECT_EQ(amount <= BankPaymentRules::biggestAmount(QString::fromLatin1(c.currency)),
                  c.fits);
    }
}

} // namespace
} // namespace tarnwick
