#include <model/addresstexts.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;

TEST(AddressTexts, CodeAndCity)
{
    EXPECT_EQ(codeAndCity(u"8001"_s, u"Zürich"_s), u"8001 Zürich"_s);
    EXPECT_EQ(codeAndCity(u"8001"_s, std::nullopt), u"8001"_s);
    EXPECT_EQ(codeAndCity(u""_s, u"Zürich"_s), u"Zürich"_s);
    EXPECT_EQ(codeAndCity(std::nullopt, std::nullopt), QString());
}

TEST(AddressTexts, CountryNamesFollowTheLocale)
{
    EXPECT_EQ(countryDisplayName(u"ch"_s, "de_CH"), u"Schweiz"_s);
    EXPECT_EQ(countryDisplayName(u"DE"_s, "en_US"), u"Germany"_s);
    EXPECT_EQ(countryDisplayName(u"QQ"_s, "en_US"), std::nullopt);
    EXPECT_EQ(countryDisplayName(u""_s, "en_US"), std::nullopt);
    EXPECT_EQ(countryDisplayName(u"C1"_s, "en_US"), std::nullopt);
    // Names already given are kept per locale: the same code asked again in another locale
    // is named in that one.
    EXPECT_EQ(countryDisplayName(u"CH"_s, "en_US"), u"Switzerland"_s);
    EXPECT_EQ(countryDisplayName(u"ch"_s, "de_CH"), u"Schweiz"_s);
}

TEST(AddressTexts, LeftPaddingAndTruncation)
{
    EXPECT_EQ(leftPadding(u"123"_s, 5, u"0"_s), u"00123"_s);
    EXPECT_EQ(leftPadding(u"12345"_s, 5, u"0"_s), u"12345"_s);
    // Pad characters go in front one after the other, so they end up reversed.
    EXPECT_EQ(leftPadding(u"1"_s, 4, u"ab"_s), u"aba1"_s);
    EXPECT_EQ(leftPadding(u"1"_s, 3, u"ab"_s, 1), u"ab1"_s);
    EXPECT_EQ(leftPadding(u"1"_s, 3, u""_s), u"1"_s);
    EXPECT_EQ(truncated(u"abcdef"_s, 3), u"abc"_s);
    EXPECT_EQ(truncated(u"ab"_s, 3), u"ab"_s);
    // A letter with its combining accent counts as one character.
    EXPECT_EQ(truncated(u"e\u0301te"_s, 1), u"e\u0301"_s);
    EXPECT_EQ(truncated(u"abc"_s, -1), QString());
}
