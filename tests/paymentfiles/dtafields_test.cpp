#include "dtaorders.h"

#include <paymentfiles/dta/dtafields.h>

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

std::string str(const QString &text)
{
    return text.toStdString();
}

TEST(DTAFields, PostAccountNumber)
{
    const struct {
        const char *account;
        const char *digits;
    } cases[] = {
        {"12347", "000012347"},     // five digits, right check digit
        {"12348", "000000000"},     // five digits, wrong check digit
        {"01-162-8", "010001628"},  // written form
        {"010001628", "010001628"}, // nine digits take the dashes first
        {"1-162-8", "010001628"},   // short parts are padded
        {"01-162-9", "000000000"},  // wrong check digit
        {"CH93 0076", "000000000"}, // not a postal account
        {"", "000000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.account);
        EXPECT_EQ(str(dtaPostAccountNumber(QString::fromUtf8(c.account))), c.digits);
        // Nine zeros are no account the user entered: the exact form has none.
        const std::optional<QString> exact =
            dtaExactPostAccountNumber(QString::fromUtf8(c.account));
        if (std::string(c.digits) == "000000000")
            EXPECT_FALSE(exact.has_value());
        else
            EXPECT_EQ(str(exact.value_or(QString())), c.digits);
    }
}

TEST(DTAFields, ESRReference)
{
    const struct {
        int rawType;
        std::optional<const char *> account;
        std::optional<const char *> agentAccount;
        std::optional<const char *> reference;
        std::optional<const char *> field;
    } cases[] = {
        // 26 digits get one leading zero.
        {1, "01-162-8", {}, "12345678901234567890123456", "012345678901234567890123456"},
        // A five-digit participant number keeps an old 15-digit reference left-aligned.
        {1, "12347", {}, "123456789012345", "123456789012345            "},
        // The slip's participant number is the agent account of an orange slip in favour of
        // another beneficiary, and only of an orange slip.
        {1, "01-162-8", "12347", "123", "123                        "},
        {21, "01-162-8", "12347", "123", "000000000000000000000000123"},
        // Blanks that group the digits are not part of the reference.
        {1, "01-162-8", {}, "21 00000 00003 13947 14300 09017", "210000000003139471430009017"},
        {1, {}, {}, {}, "000000000000000000000000000"},
        {1, "12347", {}, {}, "                           "},
        // Longer references are refused, with either kind of participant number.
        {1, "01-162-8", {}, "1234567890123456789012345678", {}},
        {1, "12347", {}, "1234567890123456789012345678", {}},
    };
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rawType << " " << c.account.value_or("(none)") << " "
                     << c.agentAccount.value_or("(none)") << " " << c.reference.value_or("(none)"));
        Payment *payment = f.dtaPayment(order, PaymentKind::isr);
        payment->setRawType(c.rawType);
        const auto text = [](std::optional<const char *> value) -> std::optional<QString> {
            if (!value)
                return std::nullopt;
            return QString::fromUtf8(*value);
        };
        payment->setCreditorAccountID(text(c.account));
        payment->setCreditorAgentAccountID(text(c.agentAccount));
        payment->setReferenceNumber(text(c.reference));
        const auto reference = dtaESRReference(*payment);
        if (!c.field) {
            ASSERT_FALSE(reference.has_value());
            EXPECT_EQ(reference.error(), DTASerializationError::incorrectReference);
            continue;
        }
        ASSERT_TRUE(reference.has_value());
        EXPECT_EQ(str(*reference), *c.field);
    }
}

TEST(DTAFields, AddressLines)
{
    DTAOrders f;
    Address *full =
        f.address(u"Anna Beispiel"_s, u"Marktgasse"_s, u"5"_s, u"3011"_s, u"Bern"_s, u"CH"_s);
    EXPECT_EQ(str(dtaAddressLines(full, DTABlankLine::included, 20)),
              "Anna Beispiel       Marktgasse 5                            3011 Bern           ");
    EXPECT_EQ(str(dtaAddressLines(full, DTABlankLine::omitted, 16)),
              "Anna Beispiel   Marktgasse 5    3011 Bern       ");

    // Parts that are missing leave their line empty; a long name is cut, odd signs blanked.
    Address *partial =
        f.address(u"Elektrizitätswerk Seldwyla €"_s, {}, u"12a"_s, {}, u"Thun"_s, {});
    EXPECT_EQ(str(dtaAddressLines(partial, DTABlankLine::omitted, 20)),
              "Elektrizitätswerk Se12a                 Thun                ");

    EXPECT_EQ(dtaAddressLines(nullptr, DTABlankLine::included, 24), QString(96, u' '));
    EXPECT_EQ(dtaAddressLines(nullptr, DTABlankLine::omitted, 35), QString(105, u' '));
}

TEST(DTAFields, AmountText)
{
    const struct {
        const char *amount;
        const char *text;
    } cases[] = {
        {"1234.5", "1234,50"}, {"100", "100,00"},    {"0.5", ",50"},
        {"0", ",00"},          {"0.125", ",12"},     {"0.135", ",14"},
        {"2.675", "2,68"},     {"99.995", "100,00"}, {"1234567.891", "1234567,89"},
        {"-12.5", "-12,50"},   {"-0.5", "-,50"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        const auto amount = platform::Decimal::fromString(QString::fromUtf8(c.amount));
        ASSERT_TRUE(amount.has_value());
        EXPECT_EQ(str(dtaAmountText(*amount)), c.text);
    }
}

// The bank reads Gregorian years whatever calendar or digits the user's locale prefers, and the
// day of the user's time zone.
TEST(DTAFields, DateText)
{
    const QLocale saved;
    for (const QLocale &locale :
         {QLocale(QLocale::Thai, QLocale::Thailand), QLocale(QLocale::Arabic, QLocale::Egypt),
          QLocale(QLocale::Japanese, QLocale::Japan)}) {
        SCOPED_TRACE(str(locale.name()));
        QLocale::setDefault(locale);
        EXPECT_EQ(str(dtaDateText(QDateTime(QDate(2025, 2, 3), QTime(0, 0)))), "250203");
        EXPECT_EQ(str(dtaDateText(QDateTime(QDate(2025, 2, 2), QTime(23, 30), Qt::UTC))), "250203");
        EXPECT_EQ(str(dtaDateText(QDateTime(QDate(2009, 12, 31), QTime(12, 0)))), "091231");
    }
    QLocale::setDefault(saved);
}

TEST(DTAFields, MessageLinesKeepTheirCount)
{
    EXPECT_EQ(str(dtaMessageLines(u"eins\nzwei"_s, 4, 6)), "eins  zwei              ");
    EXPECT_EQ(str(dtaMessageLines(u"a\nb\nc\nd\ne\nf"_s, 4, 2)), "a b c d ");
    EXPECT_EQ(str(dtaMessageLines(u"  Müller €\n"_s, 2, 10)), "Müller EUR          ");
    EXPECT_EQ(dtaMessageLines(QString(), 3, 35), QString(105, u' '));
}

} // namespace
} // namespace tarnwick::test
