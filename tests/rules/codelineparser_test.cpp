/*
 * Checks how a scanned or typed line is recognised and how the result fills in a payment.
 * CodeLineParser turns a line into a Code of one kind (orange, red, national, qr or international)
 * or into nothing when a check fails. Code::apply then writes account, amount, reference, country
 * and currency into a PaymentViewModel and looks up the bank in the master data. The parsing tests
 * pass a fixed set of IBAN formats, while most of the apply tests need a MasterDataFixture that
 * lives as long as they do.
 */
#include <support/rules/ibanformats.h>
#include <support/rules/masterdatafixture.h>

#include <rules/paymentviewmodel.h>
#include <rules/codelineparser.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Code = CodeLineParser::Code;

// Passes the formats explicitly, so lines can be parsed without any master data open.
std::optional<Code> parse(const QString &text)
{
    return CodeLineParser::parse(text, test::MapIBANFormats::common());
}

TEST(CodeLineParser, OrangeSlip)
{
    // The first part reads as 01 for the kind of slip, 0000010050 for the amount in cents and 5 as
    // check digit, which gives 100.50. The account 010001628 splits into 01, 000162 and 8, and the
    // padding of the middle part is dropped.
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
    // The scanned form keeps its six-digit middle part in the result, while an account typed with
    // hyphens is taken over as it stands.
    EXPECT_EQ(parse(u"010001628>"_s), Code::red(std::nullopt, u"01-000162-8"_s));
    EXPECT_EQ(parse(u"10-162-1"_s), Code::red(std::nullopt, u"10-162-1"_s));
    EXPECT_EQ(parse(u"10-162-2"_s), std::nullopt);
    // The scanned form must match exactly: it needs the closing ">" and tolerates no blank before
    // or after it.
    for (const QString &text :
         {u"01-162-8"_s, u"1-162-8"_s, u"010001628"_s, u" 010001628>"_s, u"010001628> "_s})
        EXPECT_EQ(parse(text), std::nullopt) << text.toStdString();
}

TEST(CodeLineParser, RedBankSlip)
{
    // The 27 digits hold ten zeros, the 16-digit reference and a check digit of 0. In 070076247
    // the bank number 00762 follows the 07, and the last two digits are checks.
    EXPECT_EQ(parse(u"000000000012345678901234560+ 070076247>"_s),
              Code::red(u"00762"_s, u"1234567890123456"_s));
    EXPECT_EQ(parse(u"000000000012345678901234560+070076247>"_s),
              Code::red(u"00762"_s, u"1234567890123456"_s));
    // Each of the three checks on its own.
    EXPECT_EQ(parse(u"000000000012345678901234561+ 070076247>"_s), std::nullopt);
    // Changes the 4 right after the bank number; the line before it changes the end of the
    // reference, the line after it the final digit.
    EXPECT_EQ(parse(u"000000000012345678901234560+ 070076257>"_s), std::nullopt);
    EXPECT_EQ(parse(u"000000000012345678901234560+ 070076248>"_s), std::nullopt);
}

TEST(CodeLineParser, IBANs)
{
    // Bank numbers 30000 and 31999 are the ends of the QR range, and 32000 just above it is
    // national again. Results come back in upper case and in groups of four.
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

    // OBJCCode has separate optional fields for the kinds, so more than one can be set from
    // outside. The national one then wins, and with none left there is no code to return.
    OBJCCode both(Code::qr(u"CH44"_s));
    both.national = u"CH93"_s;
    EXPECT_EQ(both.code(), Code::national(u"CH93"_s));
    OBJCCode none(Code::qr(u"CH44"_s));
    none.qr.reset();
    EXPECT_EQ(none.code(), std::nullopt);
}

// Gathers the five address fields so that one comparison covers them and a failure cannot leave
// some unchecked.
struct AddressTexts {
    QString name, street, buildingNo, postalCode, city;
    friend bool operator==(const AddressTexts &, const AddressTexts &) = default;
};

AddressTexts texts(const AddressViewModel *address)
{
    return {address->name(), address->street(), address->buildingNo(), address->postalCode(),
            address->city()};
}

// Must agree with the bank that MasterDataFixture stores, which is found by its number 762 and by
// its postal account 01-000162-8.
const AddressTexts testBank{u"Test Bank AG"_s, u"Bahnhofstrasse"_s, u"12a"_s, u"8001"_s,
                            u"Zürich"_s};

TEST(CodeLineApply, PostalAccountFindsItsBank)
{
    // Neither the parser nor apply is handed a store here, so the fixture has to exist before both
    // are called.
    const test::MasterDataFixture masterData;
    PaymentViewModel model;
    const auto code = CodeLineParser::parse(u"010001628>"_s);
    ASSERT_TRUE(code);
    code->apply(model);
    EXPECT_EQ(model.firstNumber(), u"01-162-8"_s);
    EXPECT_EQ(texts(model.firstAddress()), testBank);
}

TEST(CodeLineApply, PostalAccountPatternIsEscaped)
{
    const test::MasterDataFixture masterData;
    PaymentViewModel model;
    // Unescaped, "0." would match the "01" of the stored account.
    Code::red(std::nullopt, u"0.-000162-8"_s).apply(model);
    EXPECT_EQ(model.firstNumber(), u"0.-162-8"_s);
    // No address means that no bank was found: the dot was compared as a character and not as a
    // wildcard.
    EXPECT_FALSE(model.firstAddress()->hasContent());
    Code::red(std::nullopt, u"01-16x-8"_s).apply(model);
    // The middle part is not a number, so the text stays as it is, without the shortening seen
    // above.
    EXPECT_EQ(model.firstNumber(), u"01-16x-8"_s);
}

TEST(CodeLineApply, BankSlipsTakeTheBankOrItsHeadOffice)
{
    const test::MasterDataFixture masterData;
    PaymentViewModel model;
    parse(u"000000000012345678901234560+ 070076247>"_s)->apply(model);
    // The bank number loses its padding, from 00762 to 762. The account, on the other hand, is the
    // one stored with the bank and keeps its zeros.
    EXPECT_EQ(model.creditorAgentID(), u"762"_s);
    EXPECT_EQ(model.ocrReferenceNumber, u"1234567890123456"_s);
    EXPECT_EQ(model.firstNumber(), u"01-000162-8"_s);
    EXPECT_EQ(texts(model.firstAddress()), testBank);

    PaymentViewModel branch;
    // Built directly and not parsed, which spares a line with valid check digits. Bank 8390 is a
    // branch, and the payment gets the number of its head office.
    Code::red(u"08390"_s, u"1234567890123456"_s).apply(branch);
    EXPECT_EQ(branch.creditorAgentID(), u"762"_s);

    PaymentViewModel unknown;
    parse(u"000000000012345678901234560+ 079999958>"_s)->apply(unknown);
    // An unknown bank does not discard the slip: its number and the reference are kept, and only
    // the account and the address stay empty.
    EXPECT_EQ(unknown.creditorAgentID(), u"99999"_s);
    EXPECT_EQ(unknown.ocrReferenceNumber, u"1234567890123456"_s);
    EXPECT_EQ(unknown.firstNumber(), QString());
    EXPECT_FALSE(unknown.firstAddress()->hasContent());
}

TEST(CodeLineApply, IBANs)
{
    const test::MasterDataFixture masterData;
    PaymentViewModel national;
    CodeLineParser::parse(u"CH9300762011623852957"_s)->apply(national);
    EXPECT_EQ(national.firstNumber(), u"CH93 0076 2011 6238 5295 7"_s);
    EXPECT_EQ(national.countryCode(), u"ch"_s);
    // For an IBAN the bank goes into the second address, whereas the slips above put it into the
    // first.
    EXPECT_EQ(texts(national.secondAddress()), testBank);

    PaymentViewModel german;
    // Set to francs beforehand so that the change to euros is visible.
    german.setCurrencyCode(u"CHF"_s);
    CodeLineParser::parse(u"DE89 3704 0044 0532 0130 00"_s)->apply(german);
    EXPECT_EQ(german.countryCode(), u"de"_s);
    EXPECT_EQ(german.creditorCountryCode(), u"de"_s);
    EXPECT_EQ(german.currencyCode(), u"EUR"_s);

    PaymentViewModel british;
    // The currency already fits the country, so this shows that applying the IBAN does not replace
    // it.
    british.setCurrencyCode(u"GBP"_s);
    CodeLineParser::parse(u"GB29 NWBK 6016 1331 9268 19"_s)->apply(british);
    EXPECT_EQ(british.currencyCode(), u"GBP"_s);
}

TEST(CodeLineApply, OrangeSlip)
{
    PaymentViewModel model;
    // Runs without master data, hence the null second argument: what is checked here comes from
    // the line itself.
    parse(u"0100000100505>210000000003139471430009017+ 010001628>"_s)->apply(model, nullptr);
    EXPECT_EQ(model.firstNumber(), u"01-162-8"_s);
    EXPECT_EQ(model.currencyCode(), u"CHF"_s);
    EXPECT_EQ(model.amount(), platform::Decimal::fromParts(10050, -2));
    EXPECT_EQ(model.referenceNumber(), u"210000000003139471430009017"_s);

    // A slip without a printed amount leaves the amount the payer has typed.
    model.setAmount(platform::Decimal(1250));
    // 04 marks a slip without an amount and 2 is its check digit, so no amount field precedes the
    // reference.
    const auto withoutAmount = parse(u"042>210000000003139471430009017+ 010001628>"_s);
    ASSERT_TRUE(withoutAmount);
    EXPECT_EQ(withoutAmount->codeLine.amount, std::nullopt);
    withoutAmount->apply(model, nullptr);
    EXPECT_EQ(model.amount(), platform::Decimal(1250));
}

} // namespace
} // namespace tarnwick
