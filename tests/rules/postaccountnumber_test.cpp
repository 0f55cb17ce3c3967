#include <rules/accountnumbervalidator.h>
#include <rules/postaccountnumberformatter.h>
#include <rules/postaccountnumbervalidator.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(PostAccountNumber, Modulo10Recursive)
{
    EXPECT_TRUE(isModulo10RecursiveValid(u"010001628"_s));
    EXPECT_TRUE(isModulo10RecursiveValid(u"01-000162-8"_s));
    EXPECT_TRUE(isModulo10RecursiveValid(u"-0-1000-1628-"_s));
    EXPECT_TRUE(isModulo10RecursiveValid(u"210000000003139471430009017"_s));
    EXPECT_FALSE(isModulo10RecursiveValid(u"010001627"_s));
    EXPECT_FALSE(isModulo10RecursiveValid(u"0"_s));
    EXPECT_FALSE(isModulo10RecursiveValid(u"01000162a8"_s));
    EXPECT_FALSE(isModulo10RecursiveValid(u"01000 1628"_s));
}

TEST(PostAccountNumber, Normalize)
{
    const PostAccountNumberValidator validator;
    const QList<std::pair<QString, std::optional<QString>>> cases = {
        {u"01-162-8"_s, u"010001628"_s},    {u"1-162-8"_s, u"010001628"_s},
        {u"01-000162-8"_s, u"010001628"_s}, {u"01-1628"_s, std::nullopt},
        {u"001-162-8"_s, std::nullopt},     {u"01-1234567-8"_s, std::nullopt},
        {u"01--8"_s, std::nullopt},         {u"01-162-"_s, std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(validator.normalize(text), expected) << text.toStdString();
    EXPECT_TRUE(validator.isValid(u"01-162-8"_s));
    EXPECT_FALSE(validator.isValid(u"01-162-7"_s));
    EXPECT_FALSE(validator.isValid(u"01-1628"_s));
}

TEST(PostAccountNumber, FormatInsertsDashes)
{
    const QList<std::pair<QString, QString>> cases = {
        {u"010001628"_s, u"01-000162-8"_s}, // nine digits
        {u"01000162"_s, u"01-00016-2"_s},   // eight digits
        {u"123"_s, u"1-2-3"_s},             // three digits
        {u"1234"_s, u"12-3-4"_s},           // four digits
        {u"01-162-8"_s, u"01-162-8"_s},     // already placed
        {u"1-162-8"_s, u"1-162-8"_s},
        {u"1-2"_s, u"1-2"_s},
        {u"01--1628"_s, u"01--1628"_s},
        {u"-01628"_s, u"-01628"_s},
        {u"01628-"_s, u"01628-"_s},
        {u"01a628"_s, u"01a628"_s},
        {u"12"_s, u"12"_s},
        {u"---"_s, u"---"_s},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(formatPostAccountNumber(text), expected) << text.toStdString();
}

TEST(PostAccountNumberFormatter, ShowsTakesAndLimitsTyping)
{
    const PostAccountNumberFormatter formatter;
    EXPECT_EQ(formatter.stringForObjectValue(u"010001628"_s), u"01-000162-8"_s);
    EXPECT_EQ(formatter.stringForObjectValue(u"010001627"_s), std::nullopt);
    EXPECT_EQ(formatter.stringForObjectValue(u""_s), std::nullopt);
    EXPECT_EQ(formatter.objectValue(u"01-162-8"_s), QVariant(u"01-162-8"_s));
    const auto refused = formatter.objectValueOrError(u"01--1628"_s);
    ASSERT_FALSE(refused.has_value());
    EXPECT_FALSE(refused.error().isEmpty());

    const QList<std::pair<QString, bool>> typing = {
        {u""_s, true},           {u"01-000162-8"_s, true}, {u"01-0001622-8"_s, false},
        {u"01-162-8-"_s, false}, {u"01-162-89"_s, false},  {u"01-16a"_s, false},
        {u"01 162"_s, false},    {u"0100016289"_s, true},
    };
    for (const auto &[text, valid] : typing)
        EXPECT_EQ(formatter.isPartialStringValid(text).isValid, valid) << text.toStdString();
}

TEST(AccountNumberValidator, RedAndOrangeSlips)
{
    using Result = AccountNumberValidator::Result;
    EXPECT_EQ(AccountNumberValidator::checkRedSlipAccount(u"01-162-8"_s), Result::valid);
    EXPECT_EQ(AccountNumberValidator::checkRedSlipAccount(u"01-162-7"_s), Result::invalid);
    EXPECT_EQ(AccountNumberValidator::checkRedSlipAccount(u"1-162-8"_s), Result::mismatch);
    EXPECT_EQ(AccountNumberValidator::checkRedSlipAccount(u"010001628"_s), Result::mismatch);

    const QList<std::tuple<QString, std::optional<QString>, Result>> orange = {
        {u"01-162-8"_s, u"CHF"_s, Result::valid},
        {u"01-162-8"_s, u"EUR"_s, Result::wrongCurrency},
        {u"01-162-8"_s, std::nullopt, Result::wrongCurrency},
        {u"03-162-5"_s, u"eur"_s, Result::valid},
        {u"03-162-5"_s, u"CHF"_s, Result::wrongCurrency},
        {u"03-162-5"_s, std::nullopt, Result::wrongCurrency},
        {u"01-162-7"_s, u"CHF"_s, Result::invalid},
        {u"10-162-1"_s, u"CHF"_s, Result::mismatch},
    };
    for (const auto &[text, currency, expected] : orange)
        EXPECT_EQ(AccountNumberValidator::checkOrangeSlipAccount(text, currency), expected)
            << text.toStdString();
}

} // namespace
} // namespace tarnwick
