#include "ibanformats.h"

#include <rules/codelineparser.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Code = CodeLineParser::Code;

std::optional<Code> parse(const QString &text)
{
    return CodeLineParser::parse(text, test::MapIBANFormats::common());
}

TEST(CodeLineParser, OrangeSlip)
{
    const auto code = parse(u"0100000100505>210000000003139471430009017+ 010001628>"_s);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->kind, Code::Kind::orange);
    EXPECT_EQ(code->codeLine.recipientAccountID, u"01-162-8"_s);
    EXPECT_EQ(code->codeLine.amount, platform::Decimal::fromParts(10050, -2));
    EXPECT_EQ(code->codeLine.currencyCode, u"CHF"_s);
    // A failed orange line is neither tried as a postal account nor as an IBAN.
    EXPECT_EQ(parse(u"0100000100504>210000000003139471430009017+ 010001628>"_s), std::nullopt);
}

TEST(CodeLineParser, PostalAccounts)
{
    EXPECT_EQ(parse(u"010001628>"_s), Code::red(std::nullopt, u"01-000162-8"_s));
    EXPECT_EQ(parse(u"10-162-1"_s), Code::red(std::nullopt, u"10-162-1"_s));
    EXPECT_EQ(parse(u"10-162-2"_s), std::nullopt);
    for (const QString &text :
         {u"01-162-8"_s, u"1-162-8"_s, u"010001628"_s, u" 010001628>"_s, u"010001628> "_s})
        EXPECT_EQ(parse(text), std::nullopt) << text.toStdString();
}

TEST(CodeLineParser, RedBankSlip)
{
    EXPECT_EQ(parse(u"000000000012345678901234560+ 070076247>"_s),
              Code::red(u"00762"_s, u"1234567890123456"_s));
    EXPECT_EQ(parse(u"000000000012345678901234560+070076247>"_s),
              Code::red(u"00762"_s, u"1234567890123456"_s));
    // Each of the three checks on its own.
    EXPECT_EQ(parse(u"000000000012345678901234561+ 070076247>"_s), std::nullopt);
    EXPECT_EQ(parse(u"000000000012345678901234560+ 070076257>"_s), std::nullopt);
    EXPECT_EQ(parse(u"000000000012345678901234560+ 070076248>"_s), std::nullopt);
}

TEST(CodeLineParser, IBANs)
{
    EXPECT_EQ(parse(u"CH5730000123000889012"_s), Code::qr(u"CH57 3000 0123 0008 8901 2"_s));
    EXPECT_EQ(parse(u"ch44 3199 9123 0008 8901 2"_s), Code::qr(u"CH44 3199 9123 0008 8901 2"_s));
    EXPECT_EQ(parse(u"CH5232000123000889012"_s), Code::national(u"CH52 3200 0123 0008 8901 2"_s));
    EXPECT_EQ(parse(u"LI10 0880 0000 0201 7630 6"_s),
              Code::national(u"LI10 0880 0000 0201 7630 6"_s));
    EXPECT_EQ(parse(u"DE89 3704 0044 0532 0130 00"_s),
              Code::international(u"DE89 3704 0044 0532 0130 00"_s));
    EXPECT_EQ(parse(u"DE89 3704 0044 0532 0130 01"_s), std::nullopt);
}

TEST(OBJCCode, RoundTripsNationalFirst)
{
    for (const Code &code :
         {Code::orange(yorvel::CodeLine{}), Code::red(u"00762"_s, u"1234567890123456"_s),
          Code::red(std::nullopt, u"01-000162-8"_s), Code::national(u"CH93"_s), Code::qr(u"CH44"_s),
          Code::international(u"DE89"_s)})
        EXPECT_EQ(OBJCCode(code).code(), code);

    OBJCCode both(Code::qr(u"CH44"_s));
    both.national = u"CH93"_s;
    EXPECT_EQ(both.code(), Code::national(u"CH93"_s));
    OBJCCode none(Code::qr(u"CH44"_s));
    none.qr.reset();
    EXPECT_EQ(none.code(), std::nullopt);
}

} // namespace
} // namespace tarnwick
