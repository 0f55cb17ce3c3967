#include <support/qstringprinter.h>

#include <yorvel/esraccountid.h>
#include <yorvel/postaccountid.h>
#include <yorvel/recipientkinds.h>

#include <gtest/gtest.h>

using namespace yorvel;
using namespace Qt::StringLiterals;
using tarnwick::platform::Decimal;

namespace {

Address named(const QString &name, const QString &town = u"Bern"_s)
{
    Address address;
    address.setName(name);
    address.setTown(town);
    return address;
}

ESRRecipient esr(const QString &account, const std::optional<QString> &reference, bool beneficiary)
{
    ESRRecipient recipient;
    recipient.setRecipientAccountId(std::make_shared<ESRAccountId>(account));
    recipient.setOcrReference(reference);
    recipient.setHasBeneficiary(beneficiary);
    return recipient;
}

} // namespace

TEST(Recipient, SlipReferencesMatchByTheirCommonStart)
{
    const QString account = u"01-162-8"_s;
    const struct {
        const char16_t *mine;
        const char16_t *theirs;
        bool matches;
    } cases[] = {{u"000000123", u"000000456", false},
                 {u"000000723", u"000000745", true},
                 {u"123456789", u"123456000", true},
                 {u"12345", u"12399", false},
                 {u"", u"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.mine).toStdString());
        const auto theirs = esr(account, QString::fromUtf16(c.theirs), true);
        EXPECT_EQ(esr(account, QString::fromUtf16(c.mine), true).matchesRecipient(theirs),
                  c.matches);
        // Without a beneficiary on the receiver every pair with the same account matches.
        EXPECT_TRUE(esr(account, QString::fromUtf16(c.mine), false).matchesRecipient(theirs));
    }
    EXPECT_FALSE(esr(account, std::nullopt, true).matchesRecipient(esr(account, u"1"_s, true)));
    // A short participant number matches any reference; a 16-digit reference too.
    EXPECT_TRUE(esr(u"12345"_s, u"1"_s, true).matchesRecipient(esr(u"12345"_s, u"2"_s, true)));
    EXPECT_TRUE(
        esr(account, u"1234567890123456"_s, true).matchesRecipient(esr(account, u"9"_s, true)));
    EXPECT_FALSE(esr(account, u"000000723"_s, false)
                     .matchesRecipient(esr(u"01-200027-7"_s, u"000000723"_s, false)));
}

TEST(Recipient, RedSlipsMatchByAccountReferenceOrBank)
{
    ESRecipient mine;
    mine.setRecipientAccountId(std::make_shared<PostAccountId>(u"01-162-8"_s));
    mine.setOcrReference(std::nullopt);
    ESRecipient theirs = mine;
    EXPECT_TRUE(mine.matchesRecipient(theirs));
    mine.setHasBeneficiary(true);
    mine.setRecipientClearingId(ClearingId(u"8390"_s));
    EXPECT_FALSE(mine.matchesRecipient(theirs));
    theirs.setRecipientClearingId(ClearingId(u"08390"_s));
    EXPECT_TRUE(mine.matchesRecipient(theirs));

    // The other without account: the references decide, or the bank with a beneficiary.
    theirs.setRecipientAccountId(std::make_shared<PostAccountId>(QString()));
    mine.setOcrReference(u"42"_s);
    theirs.setOcrReference(u"42"_s);
    EXPECT_TRUE(mine.matchesRecipient(theirs));
    theirs.setOcrReference(u"43"_s);
    EXPECT_FALSE(mine.matchesRecipient(theirs));
    mine.setOcrReference(QString());
    EXPECT_TRUE(mine.matchesRecipient(theirs));
    mine.setHasBeneficiary(false);
    EXPECT_FALSE(mine.matchesRecipient(theirs));

    // Equality: references count only where both have one.
    ESRecipient a;
    a.setRecipientAddress(named(u"Post"_s));
    a.setRecipientAccountId(std::make_shared<PostAccountId>(u"01-162-8"_s));
    ESRecipient b = a;
    b.setOcrReference(std::nullopt);
    a.setOcrReference(u"1"_s);
    EXPECT_TRUE(a.isEqualToRecipient(b));
    b.setOcrReference(u"2"_s);
    EXPECT_FALSE(a.isEqualToRecipient(b));
}

TEST(Recipient, EqualityNeedsTheExactClass)
{
    IPIRecipient ipi;
    BankInternationalRecipient bank;
    for (Recipient *r : std::initializer_list<Recipient *>{&ipi, &bank}) {
        r->setBeneficiaryAddress(named(u"Anna"_s));
        r->setRecipientAddress(named(u"Bank"_s));
    }
    ipi.setRecipientClearingString(u"DEUTDEFF"_s);
    bank.setRecipientClearingString(u"DEUTDEFF"_s);
    bank.setBeneficiaryAccountId(ipi.beneficiaryAccountId());
    const auto bankCopy = std::dynamic_pointer_cast<BankInternationalRecipient>(bank.copy());
    EXPECT_TRUE(bank.isEqualToRecipient(*bankCopy));
    EXPECT_FALSE(ipi.isEqualToRecipient(bank));
    EXPECT_FALSE(bank.isEqualToRecipient(ipi));
    EXPECT_FALSE(ipi.matchesRecipient(bank));
    EXPECT_FALSE(bank.matchesRecipient(ipi));

    // Title, amount, currency and booking texts do not count.
    CashRecipient cash;
    cash.setRecipientAddress(named(u"Anna"_s));
    CashRecipient other = cash;
    other.setTitle(u"another"_s);
    other.setAmount(Decimal(5));
    EXPECT_TRUE(cash.isEqualToRecipient(other));
    other.setSalaryPayment(true);
    EXPECT_FALSE(cash.isEqualToRecipient(other));
}

TEST(Recipient, ValidationTexts)
{
    ClearingRecipient clearing;
    clearing.setRecipientAddress(named(u"Bank"_s));
    clearing.setBeneficiaryAddress(named(u"Anna"_s, QString()));
    clearing.setRecipientClearingId(ClearingId(u"12"_s));
    EXPECT_EQ(clearing.isValid(), false);
    EXPECT_EQ(clearing.errorText(), u"BeneficiaryAddressInvalidClearingIdInvalid"_s);

    ESRRecipient slip;
    EXPECT_EQ(slip.isValid(), false);
    EXPECT_EQ(slip.errorText(), u"RecipientAddressInvalidAccountIdInvalid"_s);

    // The IPI kind checks its beneficiary only and writes nothing.
    IPIRecipient ipi;
    ipi.setRecipientAddress(Address());
    ipi.setBeneficiaryAddress(named(u"Anna"_s));
    ipi.setRecipientClearingString(u"DEUTDEFF"_s);
    ipi.setBeneficiaryAccountId(std::make_shared<AccountId>(u"DE89"_s));
    EXPECT_EQ(ipi.isValid(), true);
    EXPECT_EQ(ipi.errorText(), u""_s);
    ipi.setRecipientClearingString(u" "_s);
    EXPECT_EQ(ipi.isValid(), false);
}

TEST(Recipient, MadeFromAnotherKindTakesWhatThatClassHas)
{
    ESRecipient source;
    source.setTitle(u"Vorlage"_s);
    source.setCurrency(std::nullopt);
    source.setRecipientAccountId(std::make_shared<PostAccountId>(u"01-162-8"_s));
    source.setBeneficiaryAccountId(std::make_shared<AccountId>(u"12345"_s));
    source.setOcrReference(u"77"_s);
    source.setRecipientClearingId(ClearingId(u"8390"_s));
    source.setKey(4);

    const auto esr = ESRRecipient::recipientWithRecipient(&source);
    EXPECT_EQ(esr->className(), u"ESRRecipient"_s);
    EXPECT_EQ(esr->key(), 4);
    EXPECT_EQ(esr->title(), u"Vorlage"_s);
    EXPECT_EQ(esr->currency(), u"CHF"_s);
    EXPECT_EQ(esr->recipientAccountId()->className(), u"ESRAccountId"_s);
    EXPECT_EQ(esr->recipientAccountId()->string(), u"01-162-8"_s);
    EXPECT_EQ(esr->ocrReference(), u"77"_s);

    const auto clearing = ClearingRecipient::recipientWithRecipient(&source);
    EXPECT_TRUE(clearing->hasBeneficiary());
    EXPECT_EQ(clearing->recipientClearingId(), ClearingId(u"8390"_s));
    EXPECT_EQ(clearing->beneficiaryAccountId()->className(), u"ESRAccountId"_s);

    // A class without the member gives the default, whatever the value.
    const auto bank = BankInternationalRecipient::recipientWithRecipient(&source);
    EXPECT_EQ(bank->recipientClearingString(), u""_s);
    EXPECT_EQ(bank->beneficiaryAccountId()->string(), u"12345"_s);
    const auto ezag32 = EZAG32Recipient::recipientWithRecipient(bank.get());
    EXPECT_EQ(ezag32->recipientAccountId()->string(), u""_s);
    EXPECT_EQ(ezag32->className(), u"EZAG32Recipient"_s);
    const auto cash = CashRecipient::recipientWithRecipient(ezag32.get());
    EXPECT_FALSE(cash->deliverPersonally());

    const ESRecipient fresh;
    EXPECT_EQ(fresh.beneficiaryAccountId()->className(), u"AccountId"_s);
    EXPECT_EQ(fresh.amount(), Decimal(0));
    EXPECT_EQ(fresh.recipientAddress(), Address());
}

TEST(Recipient, CopiesAndDisplayValues)
{
    ESRRecipient withoutReference;
    withoutReference.setOcrReference(std::nullopt);
    const auto copy = std::dynamic_pointer_cast<ESRRecipient>(withoutReference.copy());
    EXPECT_EQ(copy->ocrReference(), u""_s);

    CashRecipient cash;
    EZAG34Recipient other;
    const auto refused = cash.copyDataToRecipient(other);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              u"-[Recipient copyDataToRecipient:]: Recipient class does not match."_s);
    EXPECT_EQ(cash.viewClass().error().text(), u"Recipient: -viewClass not implemented."_s);

    Recipient shown;
    shown.setTitle(u"   "_s);
    shown.setRecipientAddress(named(u"Anna"_s));
    shown.setBeneficiaryAddress(named(u"Beat"_s, u"Chur"_s));
    EXPECT_EQ(shown.displayName(), u"Anna"_s);
    shown.setHasBeneficiary(true);
    EXPECT_EQ(shown.displayName(), u"Beat"_s);
    EXPECT_EQ(shown.displayTown(), u"Chur"_s);
    EXPECT_EQ(shown.displayAccountId(), u""_s);
    shown.setTitle(u"Miete"_s);
    EXPECT_EQ(shown.displayName(), u"Miete"_s);
}
