#include <support/qstringprinter.h>

#include <yorvel/paymentcodes.h>

#include <gtest/gtest.h>

using namespace yorvel;
using namespace Qt::StringLiterals;
using tarnwick::platform::Decimal;

TEST(PaymentCodes, ChargesTexts)
{
    const struct {
        std::uint32_t code;
        const char16_t *dta;
        const char16_t *ezag;
    } cases[] = {
        {0, u"CHG/OUR", u"OUR"}, {1, u"CHG/BEN", u"BEN"}, {2, u"", u"   "}, {3, u" ", u"   "}};
    for (const auto &c : cases) {
        EXPECT_EQ(dtaTaxCodeToString(c.code), QString::fromUtf16(c.dta)) << c.code;
        EXPECT_EQ(ezagTaxCodeToString(c.code), QString::fromUtf16(c.ezag)) << c.code;
    }
}

TEST(PaymentCodes, PaymentTypesAndClasses)
{
    const struct {
        std::int64_t type;
        std::uint64_t account;
        const char16_t *className;
    } classes[] = {{0, 0, u"EZAG28Payment"},
                   {1, 1, u"DTA827PzPayment"},
                   {2, 1, u"DTA827BzPayment"},
                   {7, 0, u"EZAG34Payment"},
                   {5, 1, u"DTA830Payment"},
                   {4, 0, u""},
                   {3, 1, u""},
                   {0, 2, u""},
                   {8, 0, u""},
                   {-1, 0, u""}};
    for (const auto &c : classes)
        EXPECT_EQ(paymentTypeToPaymentClass(c.type, c.account), QString::fromUtf16(c.className))
            << c.type << "/" << c.account;

    EXPECT_EQ(classToPaymentType(u"DTA826Payment"), 0);
    EXPECT_EQ(classToPaymentType(u"EZAG24Payment"), 3);
    EXPECT_EQ(classToPaymentType(u"EZAG34Payment"), 7);
    for (const char16_t *other : {u"DTA827Payment", u"EZAG32Payment", u"EZAGIPIPayment",
                                  u"DTA836Payment", u"EZAG97TotalRecord", u""})
        EXPECT_EQ(classToPaymentType(QStringView(other)), -1);

    const struct {
        std::int64_t type;
        std::uint64_t account;
        std::int64_t result;
    } moves[] = {{8, 0, 7},  {7, 1, 8}, {3, 1, -1}, {5, 7, 5},   {10, 0, -1}, {3, 0, 3},
                 {6, 1, -1}, {9, 2, 9}, {9, 0, -1}, {-1, 3, -1}, {-2, 0, -1}, {7, 2, -1}};
    for (const auto &m : moves)
        EXPECT_EQ(paymentTypeForNewAccountType(m.type, m.account), m.result)
            << m.type << "/" << m.account;

    EXPECT_FALSE(paymentTypeCompatibilityCheck(3, false));
    EXPECT_EQ(paymentTypeCompatibilityCheck(3, true), u"NoCashNationalForBanks"_s);
    EXPECT_EQ(paymentTypeCompatibilityCheck(6, true), u"NoEZAGPostInternationalForBanks"_s);
    EXPECT_EQ(paymentTypeCompatibilityCheck(7, true), u"NoEZAGCashInternationalForBanks"_s);
    EXPECT_FALSE(paymentTypeCompatibilityCheck(5, true));

    EXPECT_EQ(paymentTypeToIzvProduct(1), u"PGI"_s);
    EXPECT_EQ(paymentTypeToIzvProduct(6), u"PGI"_s);
    EXPECT_EQ(paymentTypeToIzvProduct(5), u"BGI"_s);
    EXPECT_EQ(paymentTypeToIzvProduct(7), u"PCA"_s);
    EXPECT_EQ(paymentTypeToIzvProduct(3), u""_s);
    EXPECT_EQ(paymentTypeToIzvProduct(0), u""_s);
}

TEST(PaymentCodes, StructuredIPIReference)
{
    // "RF18539007547034" is a creditor reference; padded to 20 it is no longer valid, so build
    // a valid one: check digits in front of 18 characters.
    const QString body = u"ABCDEFGH1234567890"_s;
    int valid = -1;
    QString reference;
    for (int check = 2; check < 99 && valid != 0; ++check) {
        reference = QString::number(check).rightJustified(2, u'0') + body;
        valid = checkIPIMessage(reference);
    }
    ASSERT_EQ(valid, 0);
    QString spaced = reference.toLower();
    spaced.insert(4, u' ').insert(10, u' ');
    EXPECT_EQ(checkIPIMessage(spaced), 0);
    QString wrong = reference;
    wrong[0] = wrong[0] == u'9' ? u'8' : QChar(wrong[0].unicode() + 1);
    EXPECT_EQ(checkIPIMessage(wrong), 2);
    EXPECT_EQ(checkIPIMessage(reference.left(19)), 1);
}

TEST(PaymentCodes, EZAGAmountTextAndTotals)
{
    const struct {
        const char16_t *amount;
        const char16_t *text;
    } cases[] = {{u"12.5", u"0000000001250"},
                 {u"0", u"0000000000000"},
                 {u"12.345", u"00000001234.5"},
                 {u"-5", u"000000000-500"},
                 {u"123456789012.34", u"12345678901234"}};
    for (const auto &c : cases)
        EXPECT_EQ(ezagString(Decimal::fromString(QStringView(c.amount)).value()),
                  QString::fromUtf16(c.text));

    EZAGTotalField total;
    EXPECT_EQ(total.total(), Decimal(0));
    total.addToTotal(Decimal::fromString(u"1.50").value());
    total.addToTotal(Decimal::fromString(u"2.25").value());
    EXPECT_EQ(total.total(), Decimal::fromString(u"3.75").value());
    EXPECT_EQ(total.count(), 2u);
}
