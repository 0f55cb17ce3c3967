#include <support/qstringprinter.h>

#include <yorvel/dtapayments.h>
#include <yorvel/ezagpayments.h>
#include <yorvel/postaccountid.h>
#include <yorvel/recipientkinds.h>

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace yorvel;
using namespace Qt::StringLiterals;
using tarnwick::platform::Decimal;

namespace {

Decimal amount(const char16_t *text)
{
    return Decimal::fromString(QStringView(text)).value();
}

Address named(const QString &name)
{
    Address address;
    address.setName(name);
    address.setTown(u"Bern"_s);
    return address;
}

} // namespace

TEST(Payment, AmountTextHasNoGroupingAndNoLeadingZero)
{
    const struct {
        const char16_t *amount;
        const char16_t *text;
    } cases[] = {{u"1234.5", u"1234.50"}, {u"1234567.891", u"1234567.89"},
                 {u"0.5", u".50"},        {u"0", u".00"},
                 {u"-0.5", u"-.50"},      {u"-12", u"-12.00"}};
    EZAG24Payment payment;
    EXPECT_FALSE(payment.amountText());
    for (const auto &c : cases) {
        payment.setAmount(amount(c.amount));
        EXPECT_EQ(payment.amountText(), QString::fromUtf16(c.text));
    }
}

TEST(Payment, ImportFieldsOfAShortLineGiveNoAddress)
{
    QStringList fields;
    for (int i = 0; i < 21; ++i)
        fields.append(QString::number(i));
    const auto recipient = Payment::recipientAddressWithImportFields(fields.mid(0, 14));
    ASSERT_TRUE(recipient);
    EXPECT_EQ(recipient->name(), u"8"_s);
    EXPECT_EQ(recipient->countryCode(), u"13"_s);
    const auto beneficiary = Payment::beneficiaryAddressWithImportFields(fields);
    ASSERT_TRUE(beneficiary);
    EXPECT_EQ(beneficiary->name(), u"15"_s);
    EXPECT_EQ(beneficiary->countryCode(), u"20"_s);
    EXPECT_FALSE(Payment::recipientAddressWithImportFields(fields.mid(0, 13)));
    EXPECT_FALSE(Payment::beneficiaryAddressWithImportFields(fields.mid(0, 20)));
    EXPECT_FALSE(Payment::recipientAddressWithImportFields({}));
}

TEST(Payment, OrdersByDueDateCurrencyAndAccount)
{
    EZAG24Payment first;
    EZAG24Payment second;
    const QDateTime day(QDate(2024, 3, 1), QTime(10, 0), QTimeZone::utc());
    for (EZAG24Payment *payment : {&first, &second}) {
        payment->setDueDate(day);
        payment->setCurrency(u"CHF"_s);
    }
    first.setRecipientAccountId(std::make_shared<AccountId>(u"B"_s));
    second.setRecipientAccountId(std::make_shared<AccountId>(u"A"_s));
    EXPECT_TRUE(std::is_gt(first.orderForPrinting(second)));
    second.setCurrency(u"EUR"_s);
    EXPECT_TRUE(std::is_lt(first.orderForPrinting(second)));
    EXPECT_TRUE(std::is_lt(first.exportSortCompare(second)));
    second.setDueDate(day.addDays(-1));
    EXPECT_TRUE(std::is_gt(first.orderForPrinting(second)));

    DTA826Payment dtaFirst;
    DTA826Payment dtaSecond;
    dtaFirst.setDueDate(day);
    dtaSecond.setDueDate(day);
    dtaSecond.setCurrency(u"EUR"_s);
    EXPECT_TRUE(std::is_eq(dtaFirst.exportSortCompare(dtaSecond)));
}

TEST(Payment, CopiesKeepTheKindsValues)
{
    EZAG37Payment payment;
    payment.setTaxCode(2);
    payment.setRecipientClearingString(u"DEUTDEFF"_s);
    payment.setBeneficiaryAccountId(std::make_shared<AccountId>(u"DE89"_s));
    payment.setKey(7);
    const auto copy = std::dynamic_pointer_cast<EZAG37Payment>(payment.copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->taxCode(), 1u);
    EXPECT_EQ(copy->recipientClearingString(), u"DEUTDEFF"_s);
    EXPECT_EQ(copy->key(), 7);
    // Identifiers are shared: nothing changes them once set.
    EXPECT_EQ(copy->beneficiaryAccountId(), payment.beneficiaryAccountId());

    DTA836Payment dta;
    dta.setTaxCode(2);
    EXPECT_EQ(std::dynamic_pointer_cast<DTA836Payment>(dta.copy())->taxCode(), 2u);
}

TEST(Payment, OperationsThatAKindLacksAreErrorsWithTheirMessages)
{
    Payment base;
    EXPECT_EQ(base.transactionType().error().text(),
              u"Payment: -transactionType not implemented."_s);
    EXPECT_EQ(base.isValid().error(), BKRecord::Error::isValidNotImplemented);
    std::vector<std::unique_ptr<Payment>> withoutTemplate;
    withoutTemplate.push_back(std::make_unique<Payment>());
    withoutTemplate.push_back(std::make_unique<DTA827Payment>());
    withoutTemplate.push_back(std::make_unique<EZAG97TotalRecord>());
    withoutTemplate.push_back(std::make_unique<DTA890TotalRecord>());
    for (const auto &payment : withoutTemplate) {
        const auto made = payment->recipientRecord();
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().text(),
                  u"-[Payment recipientRecord]: -recipientRecord not implemented."_s);
    }
    // A payment made in memory has no booking-text template.
    EZAG32Payment fresh;
    EZAG32Recipient target;
    target.setTitle(u"kept"_s);
    const auto filled = fresh.fillRecipientRecord(target);
    ASSERT_FALSE(filled);
    EXPECT_EQ(filled.error().text(),
              u"-[Payment fillRecipientRecord:]: accountingTextTemplate is nil."_s);
    EXPECT_EQ(fresh.recipientRecord().error(), filled.error());
}

TEST(Payment, SavedRecipientOfAnotherClassChangesNothing)
{
    EZAG32Payment payment;
    payment.setAmount(amount(u"5"));
    payment.setCurrency(u"CHF"_s);
    EZAG34Recipient other;
    other.setAmount(amount(u"99"));
    const auto taken = payment.setRecipientRecord(other);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().text(),
              u"-[EZAG32Payment setRecipientRecord:]: Invalid recipient class."_s);
    EXPECT_EQ(payment.amount(), amount(u"5"));

    // A subclass does not count.
    EZAG37Payment international;
    EXPECT_FALSE(international.setRecipientRecord(IPIRecipient()));
    EZAG28Payment slip;
    EXPECT_EQ(slip.setRecipientRecord(ESRecipient()).error().method,
              u"-[EZAG28Payment setRecipientRecord:]"_s);
}

TEST(Payment, SavedRecipientLinkGoesBothWays)
{
    ESRecipient saved;
    saved.setAmount(amount(u"12.5"));
    saved.setCurrency(u"EUR"_s);
    saved.setAccountingText(u"Miete"_s);
    saved.setAccountingCreditId(u"C1"_s);
    saved.setRecipientAddress(named(u"Post"_s));
    saved.setHasBeneficiary(true);
    saved.setBeneficiaryAddress(named(u"Anna"_s));
    saved.setRecipientAccountId(std::make_shared<PostAccountId>(u"01-162-8"_s));
    saved.setRecipientClearingId(ClearingId(u"8390"_s));
    saved.setBeneficiaryAccountId(std::make_shared<AccountId>(u"12-3"_s));
    saved.setOcrReference(u"12 34"_s);

    DTA827PzPayment payment;
    ASSERT_TRUE(payment.setRecipientRecord(saved));
    EXPECT_EQ(payment.amount(), amount(u"12.5"));
    EXPECT_EQ(payment.accountingTextTemplate(), u"Miete"_s);
    EXPECT_EQ(payment.recipientName(), u"Anna"_s);
    EXPECT_EQ(payment.clearingIDString(), u"8390"_s);
    EXPECT_EQ(payment.beneficiaryAccountIdString(), u"12-3"_s);
    ASSERT_TRUE(payment.ocrReferenceNumber());
    EXPECT_TRUE(payment.referenceNumberString()->endsWith(u"1234"_s));
    payment.setIsSalaryPayment(true);

    const auto made = payment.recipientRecord();
    ASSERT_TRUE(made);
    const auto *recipient = dynamic_cast<ESRecipient *>(made->get());
    ASSERT_TRUE(recipient);
    EXPECT_EQ((*made)->className(), u"ESRecipient"_s);
    EXPECT_EQ(recipient->currency(), u"EUR"_s);
    // The amount is not written; the template keeps its default.
    EXPECT_EQ(recipient->amount(), Decimal(0));
    EXPECT_EQ(recipient->accountingText(), u"Miete"_s);
    EXPECT_EQ(recipient->accountingCreditId(), u"C1"_s);
    EXPECT_TRUE(recipient->salaryPayment());
    EXPECT_EQ(recipient->ocrReference(), payment.referenceNumberString());
    EXPECT_EQ(recipient->recipientClearingId(), ClearingId(u"8390"_s));

    DTA827BzPayment bank;
    ClearingRecipient clearing;
    clearing.setRecipientClearingId(ClearingId(u"762"_s));
    clearing.setHasBeneficiary(false);
    ASSERT_TRUE(bank.setRecipientRecord(clearing));
    EXPECT_TRUE(bank.hasBeneficiary());
    EXPECT_EQ(bank.clearingIDString(), u"762"_s);
}
