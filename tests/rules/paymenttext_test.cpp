#include <rules/paymenttext.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

// Characters outside the banks' set are written in their Latin form where one exists, and
// become a blank only where none does: nothing the user typed silently disappears.
TEST(PaymentText, TransliteratesWhatTheBanksDoNotTake)
{
    const struct {
        QString text;
        QString sanitized;
    } cases[] = {
        {u"Zürich – Bahnhofstr. 1 €"_s, u"Zürich - Bahnhofstr. 1 EUR"_s},
        {u"  Müller\n"_s, u"Müller"_s},
        // The euro sign is not in the banks' set; its code is.
        {u"€|^"_s, u"EUR"_s},
        {u"100€"_s, u"100EUR"_s},
        {u"ý Ý"_s, u"ý Y"_s},
        {u"Ýves"_s, u"Yves"_s},
        {u"10 ÷ 2 × 5"_s, u"10 ÷ 2 * 5"_s},
        // A combining accent joins its letter.
        {u"Mu\u0308ller"_s, u"Müller"_s},
        // One that no letter takes composed is dropped, never a blank.
        {u"Pr\u0308amie"_s, u"Pramie"_s},
        {u"\u0308Amt"_s, u"Amt"_s},
        {u"n\u0303o"_s, u"ño"_s},
        {u"Ry\u0302\u0307e"_s, u"Rye"_s},
        {u"“Zitat” ‹a› «b»"_s, u"\"Zitat\" <a> <<b>>"_s},
        {u"Œuvre Łódź…"_s, u"OEuvre Lódz..."_s},
        {u"a\tb\nc"_s, u"a b c"_s},
        // Each character of a line break is a blank, also inside a run the transliterator takes.
        {u"a\r\n\tb"_s, u"a   b"_s},
        {u"a\n\u2603b"_s, u"a  b"_s},
        {u"ãåæõøÿ£´ß"_s, u"aaaeooy£´ß"_s},
        {u"Привет мир"_s, u"Privet mir"_s},
        // A character without a Latin form, here outside the basic plane, becomes one blank.
        {u"a\U0001F600b"_s, u"a b"_s},
        // Half of a pair is no character: a blank, and the character after it stays.
        {u"a"_s + QChar(0xD83D) + u"\u20AC b"_s, u"a EUR b"_s},
        {u"a"_s + QChar(0xDE00) + u"\u20AC"_s, u"a EUR"_s},
        {u"Zoë"_s + QChar(0xD83D) + u"Åsa"_s, u"Zoë Asa"_s},
        {u"!\"#$%&'()*+,-./:;<=>?@[\\]_`{}~"_s, u"!\"#$%&'()*+,-./:;<=>?@[\\]_`{}~"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(sanitizedPaymentText(c.text), c.sanitized);
    }
    // Dashes, quotation marks and fixed blanks take a short way; it ends where the long one does.
    EXPECT_EQ(sanitizedPaymentText(u"a\u00A0b\u2009c\u202Fd \u2010\u2011\u2012\u2013\u2014\u2212 "
                                   u"\u2018\u2019\u201C\u201D"_s),
              u"a b c d ------ ''\"\""_s);
}

TEST(PaymentText, AllowsExactlyTheBanksCharacterSet)
{
    int allowed = 0;
    for (char32_t c = 0; c < 0x110000; ++c)
        allowed += isAllowedPaymentCharacter(c) ? 1 : 0;
    EXPECT_EQ(allowed, 26 + 26 + 10 + 31 + 49);
}

TEST(PaymentText, FormatsAmountsAndControlSums)
{
    const auto decimal = [](const char16_t *text) {
        return platform::Decimal::fromString(QStringView(text)).value();
    };
    // Each currency with its own decimals.
    EXPECT_EQ(paymentAmountText(decimal(u"1234.5"), u"CHF"_s), u"1234.50"_s);
    EXPECT_EQ(paymentAmountText(decimal(u"1000000"), u"eur"_s), u"1000000.00"_s);
    EXPECT_EQ(paymentAmountText(decimal(u"1000"), u"JPY"_s), u"1000"_s);
    EXPECT_EQ(paymentAmountText(decimal(u"1.234"), u"BHD"_s), u"1.234"_s);
    EXPECT_EQ(paymentAmountText(decimal(u"12.5"), u"KWD"_s), u"12.500"_s);
    EXPECT_EQ(controlSumText(decimal(u"1234.50")), u"1234.5"_s);
    EXPECT_EQ(controlSumText(decimal(u"100.00")), u"100"_s);
}

TEST(PaymentText, CutsByUserPerceivedCharacter)
{
    EXPECT_EQ(firstCharacters(u"abc"_s, 5), u"abc"_s);
    EXPECT_EQ(firstCharacters(u"e\u0301e\u0301e\u0301"_s, 2), u"e\u0301e\u0301"_s);
    EXPECT_EQ(withoutLeadingZeros(u"00235"_s), u"235"_s);
}

} // namespace
} // namespace tarnwick::test
