#include <support/qstringprinter.h>

#include <yorvel/dtapayments.h>
#include <yorvel/iban.h>
#include <yorvel/recipientkinds.h>
#include <yorvel/sepachecker.h>
#include <yorvel/sepatransformers.h>

#include <platform/clock.h>

#include <gtest/gtest.h>

using namespace yorvel;
using namespace Qt::StringLiterals;
using tarnwick::platform::Clock;

namespace {

const QTimeZone zurich("Europe/Zurich");

class SepaCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 23:30 in Zurich on 30 March, the night the clocks go forward.
        Clock::pinNow(QDateTime(QDate(2024, 3, 30), QTime(23, 30), zurich));
        payment.setCurrency(u"EUR"_s);
        payment.setDueDate(QDateTime(QDate(2024, 3, 31), QTime(0, 15), zurich));
        payment.setRecipientClearingString(u"DEUTDEFF"_s);
        payment.setIsBIC(true);
        payment.setBeneficiaryAccountId(std::make_shared<IBAN>(u"DE89370400440532013000"_s));
        payment.setTaxCode(2);
    }
    void TearDown() override { Clock::pinNow(std::nullopt); }

    DTA830Payment payment;
};

} // namespace

TEST_F(SepaCheckerTest, AllConditionsMakeASepaPayment)
{
    SepaChecker checker(payment, zurich);
    EXPECT_TRUE(checker.dueDateOk());
    EXPECT_TRUE(checker.currencyOk());
    EXPECT_TRUE(checker.recipientClearingStringOk());
    EXPECT_TRUE(checker.beneficiaryAccountIdOk());
    EXPECT_TRUE(checker.taxCodeOk());
    EXPECT_EQ(checker.bicSelected(), 1);
    EXPECT_TRUE(checker.isSepa());

    // Due today (in the checker's zone, whatever the time) is too early.
    checker.setDueDate(QDateTime(QDate(2024, 3, 30), QTime(23, 59), zurich));
    EXPECT_FALSE(checker.dueDateOk());
    EXPECT_FALSE(checker.isSepa());
    checker.setDueDate(QDateTime(QDate(2024, 3, 31), QTime(1, 0), zurich));
    EXPECT_TRUE(checker.isSepa());
    // A date replaced by none is not OK.
    checker.setDueDate(std::nullopt);
    EXPECT_FALSE(checker.dueDateOk());
    EXPECT_FALSE(checker.isSepa());
}

TEST_F(SepaCheckerTest, EachConditionFailsOnItsOwn)
{
    const struct {
        const char *name;
        void (*spoil)(SepaChecker &);
    } cases[] = {
        {"lower-case currency", [](SepaChecker &c) { c.setCurrency(u"eur"_s); }},
        {"no currency", [](SepaChecker &c) { c.setCurrency(std::nullopt); }},
        {"9 characters", [](SepaChecker &c) { c.setRecipientClearingString(u"DEUTDEFF1"_s); }},
        {"10 characters", [](SepaChecker &c) { c.setRecipientClearingString(u"DEUTDEFF12"_s); }},
        {"no clearing", [](SepaChecker &c) { c.setRecipientClearingString(std::nullopt); }},
        {"no IBAN",
         [](SepaChecker &c) {
             c.setBeneficiaryAccountId(std::make_shared<AccountId>(u"12345"_s));
         }},
        {"charges", [](SepaChecker &c) { c.setTaxCode(1); }},
        {"no BIC chosen", [](SepaChecker &c) { c.setBicSelected(0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SepaChecker checker(payment, zurich);
        c.spoil(checker);
        EXPECT_FALSE(checker.isSepa());
    }
    SepaChecker eleven(payment, zurich);
    eleven.setRecipientClearingString(u"DEUTDEFF500"_s);
    EXPECT_TRUE(eleven.isSepa());
    // The BIC flag alone takes no part.
    eleven.setIsBIC(false);
    EXPECT_TRUE(eleven.isSepa());
}

TEST_F(SepaCheckerTest, AnUnchangedValueIsNotCheckedAgain)
{
    SepaChecker checker(payment, zurich);
    checker.setTaxCodeOk(false);
    checker.setTaxCode(2);
    EXPECT_FALSE(checker.taxCodeOk());
    checker.setTaxCode(1);
    checker.setTaxCode(2);
    EXPECT_TRUE(checker.taxCodeOk());
    checker.setCurrencyOk(false);
    checker.setCurrency(u"EUR"_s);
    EXPECT_FALSE(checker.currencyOk());
}

TEST_F(SepaCheckerTest, OnlyExactlyABankInternationalRecipientUpdates)
{
    SepaChecker checker(payment, zurich);
    const IPIRecipient ipi;
    const ClearingRecipient clearing;
    for (const Recipient *other :
         std::initializer_list<const Recipient *>{nullptr, &ipi, &clearing}) {
        checker.updateWithRecipient(other);
        EXPECT_EQ(checker.currency(), u"EUR"_s);
        EXPECT_TRUE(checker.isSepa());
    }
    BankInternationalRecipient bank;
    bank.setRecipientClearingString(u"UBSWCHZH80A"_s);
    bank.setIsBIC(false);
    checker.updateWithRecipient(&bank);
    EXPECT_EQ(checker.currency(), u"CHF"_s);
    EXPECT_EQ(checker.recipientClearingString(), u"UBSWCHZH80A"_s);
    EXPECT_EQ(checker.bicSelected(), 0);
    EXPECT_FALSE(checker.isSepa());
}

TEST(SepaTransformers, MarksAndColours)
{
    EXPECT_EQ(SepaStringTransformer::transformedValue(true), u"\u2713"_s);
    EXPECT_EQ(SepaStringTransformer::transformedValue(false), u"\u2716"_s);
    EXPECT_EQ(SepaStringTransformer::transformedValue(QVariant()), u"\u2716"_s);
    EXPECT_EQ(SepaStringTransformer::transformedValue(1), u"\u2713"_s);
    EXPECT_EQ(SepaColorTransformer::transformedValue(true), (SepaColor{0, 0.5, 0.25, 1}));
    EXPECT_EQ(SepaColorTransformer::transformedValue(QVariant()), (SepaColor{1, 0, 0, 1}));
    EXPECT_FALSE(SepaColorTransformer::allowsReverseTransformation());
}
