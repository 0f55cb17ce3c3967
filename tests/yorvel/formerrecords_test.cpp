#include <support/qstringprinter.h>

#include <yorvel/debitaccount.h>
#include <yorvel/dtapayments.h>
#include <yorvel/ezagpayments.h>
#include <yorvel/payinstruction.h>
#include <yorvel/qzdocument.h>
#include <yorvel/recipientkinds.h>

#include <yorvel/archivedclasses.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

using namespace yorvel;
using namespace Qt::StringLiterals;
using tarnwick::platform::Decimal;

namespace {

const QString swissIBAN = u"CH9300762011623852957"_s;

QString package(const QString &name)
{
    return QStringLiteral(KEYED_ARCHIVE_FIXTURES "/packages/") + name;
}

class FormerRecords : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(document.read(package(u"records.tarnwick"_s))); }

    template<typename T>
    std::shared_ptr<T> payment(std::int64_t key) const
    {
        return std::dynamic_pointer_cast<T>(document.paymentsTable().selectForKey(key));
    }
    template<typename T>
    std::shared_ptr<T> recipient(std::int64_t key) const
    {
        return std::dynamic_pointer_cast<T>(document.recipientsTable().selectForKey(key));
    }
    std::shared_ptr<DebitAccount> account(std::int64_t key) const
    {
        return std::dynamic_pointer_cast<DebitAccount>(
            document.debitAccountsTable().selectForKey(key));
    }
    std::shared_ptr<PayInstruction> order(std::int64_t key) const
    {
        return std::dynamic_pointer_cast<PayInstruction>(
            document.payInstructionsTable().selectForKey(key));
    }

    QZDocument document;
};

const QStringList capabilityNames = {
    u"QZRecordValidation"_s,   u"BasePayment"_s,
    u"HasTaxCode"_s,           u"HasUrgent"_s,
    u"HasFormCode"_s,          u"HasIsBIC"_s,
    u"HasClearingID"_s,        u"HasAccountID"_s,
    u"HasOCRReference"_s,      u"HasBeneficiaryAccountID"_s,
    u"HasDeliverPersonally"_s, u"ESRPayment"_s,
    u"ClearingPayment"_s,      u"ESPayment"_s,
    u"IPIPayment"_s,           u"SepaPayment"_s,
};

std::set<QString> offered(const BKRecord &record)
{
    std::set<QString> names;
    for (const QString &name : capabilityNames) {
        if (conformsToProtocol(record, name))
            names.insert(name);
    }
    return names;
}

std::set<QString> plus(std::set<QString> names, std::initializer_list<QString> more)
{
    names.insert(more);
    return names;
}

} // namespace

TEST_F(FormerRecords, EveryRecordReadsIntoItsClassWithItsCapabilities)
{
    const std::set<QString> payment = {u"QZRecordValidation"_s, u"BasePayment"_s,
                                       u"HasBeneficiaryAccountID"_s};
    const std::set<QString> recipientBase = {u"QZRecordValidation"_s, u"BasePayment"_s};
    const std::set<QString> bank =
        plus(recipientBase, {u"HasIsBIC"_s, u"HasBeneficiaryAccountID"_s, u"HasClearingID"_s});
    const std::set<QString> ipiPayment =
        plus(payment, {u"IPIPayment"_s, u"HasIsBIC"_s, u"HasTaxCode"_s, u"HasFormCode"_s,
                       u"HasClearingID"_s});
    const std::set<QString> esPayment =
        plus(payment, {u"ESPayment"_s, u"ClearingPayment"_s, u"HasClearingID"_s});
    const std::set<QString> clearingPayment =
        plus(payment, {u"ClearingPayment"_s, u"HasClearingID"_s});
    const struct {
        BKTable *table;
        std::int64_t key;
        QString className;
        std::set<QString> capabilities;
    } cases[] = {
        {&document.paymentsTable(), 1, u"EZAG22Payment"_s, esPayment},
        {&document.paymentsTable(), 2, u"EZAG24Payment"_s,
         plus(payment, {u"HasDeliverPersonally"_s})},
        {&document.paymentsTable(), 3, u"EZAG27Payment"_s, clearingPayment},
        {&document.paymentsTable(), 4, u"EZAG28Payment"_s, plus(payment, {u"ESRPayment"_s})},
        {&document.paymentsTable(), 5, u"EZAG32Payment"_s,
         plus(payment, {u"HasTaxCode"_s, u"HasUrgent"_s})},
        {&document.paymentsTable(), 6, u"EZAG34Payment"_s, plus(payment, {u"HasTaxCode"_s})},
        {&document.paymentsTable(), 7, u"EZAG37Payment"_s,
         plus(payment, {u"HasTaxCode"_s, u"HasIsBIC"_s, u"HasClearingID"_s, u"HasUrgent"_s})},
        {&document.paymentsTable(), 8, u"EZAGIPIPayment"_s, ipiPayment},
        {&document.paymentsTable(), 9, u"EZAG97TotalRecord"_s, payment},
        {&document.paymentsTable(), 10, u"DTA826Payment"_s, plus(payment, {u"ESRPayment"_s})},
        {&document.paymentsTable(), 11, u"DTA827Payment"_s, clearingPayment},
        {&document.paymentsTable(), 12, u"DTA827PzPayment"_s, esPayment},
        {&document.paymentsTable(), 13, u"DTA827BzPayment"_s, clearingPayment},
        {&document.paymentsTable(), 14, u"DTA830Payment"_s,
         plus(payment, {u"SepaPayment"_s, u"HasIsBIC"_s, u"HasClearingID"_s, u"HasTaxCode"_s})},
        {&document.paymentsTable(), 15, u"DTA836Payment"_s, ipiPayment},
        {&document.paymentsTable(), 16, u"DTA890TotalRecord"_s, payment},
        {&document.recipientsTable(), 1, u"ESRRecipient"_s,
         plus(recipientBase, {u"HasAccountID"_s, u"HasOCRReference"_s})},
        {&document.recipientsTable(), 2, u"ESRecipient"_s,
         plus(recipientBase, {u"HasAccountID"_s, u"HasOCRReference"_s, u"HasBeneficiaryAccountID"_s,
                              u"HasClearingID"_s})},
        {&document.recipientsTable(), 3, u"EZAG32Recipient"_s,
         plus(recipientBase, {u"HasAccountID"_s})},
        {&document.recipientsTable(), 4, u"EZAG34Recipient"_s, recipientBase},
        {&document.recipientsTable(), 5, u"CashRecipient"_s,
         plus(recipientBase, {u"HasDeliverPersonally"_s})},
        {&document.recipientsTable(), 6, u"ClearingRecipient"_s,
         plus(recipientBase, {u"HasBeneficiaryAccountID"_s, u"HasClearingID"_s})},
        {&document.recipientsTable(), 7, u"BankInternationalRecipient"_s, bank},
        {&document.recipientsTable(), 8, u"IPIRecipient"_s, bank},
        {&document.debitAccountsTable(), 1, u"DebitAccount"_s, {u"QZRecordValidation"_s}},
        {&document.debitAccountsTable(), 2, u"DebitAccount"_s, {u"QZRecordValidation"_s}},
        {&document.payInstructionsTable(), 1, u"PayInstruction"_s, {}},
        {&document.payInstructionsTable(), 2, u"PayInstruction"_s, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.className.toStdString());
        const auto record = c.table->selectForKey(c.key);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->className(), c.className);
        EXPECT_EQ(offered(*record), c.capabilities);
        // A copy keeps its class.
        EXPECT_EQ(record->copy()->className(), c.className);
    }
    EXPECT_EQ(document.paymentsTable().countAll(), 16u);
    EXPECT_EQ(document.recipientsTable().countAll(), 8u);
}

TEST_F(FormerRecords, KindsCountAsTheirBases)
{
    const auto bz = document.paymentsTable().selectForKey(13);
    EXPECT_TRUE(dynamic_cast<DTA827Payment *>(bz.get()));
    EXPECT_TRUE(dynamic_cast<DTAPayment *>(bz.get()));
    EXPECT_FALSE(dynamic_cast<EZAGPayment *>(bz.get()));
    EXPECT_TRUE(dynamic_cast<EZAGPayment *>(document.paymentsTable().selectForKey(9).get()));
    const auto ipi = document.recipientsTable().selectForKey(8);
    EXPECT_TRUE(dynamic_cast<BankInternationalRecipient *>(ipi.get()));
    EXPECT_FALSE(dynamic_cast<IPIRecipient *>(document.recipientsTable().selectForKey(7).get()));
}

TEST_F(FormerRecords, DecodingMendsWhatTheFormerEditionStoredLoosely)
{
    // Accounts: a missing accounting number stays missing, not empty; short or missing
    // prefixes become dated text files; control characters in addresses become blanks.
    EXPECT_EQ(account(1)->accountingNo(), std::nullopt);
    EXPECT_EQ(account(1)->exportPrefix(), u"QZ %Y-%m-%d.txt"_s);
    EXPECT_EQ(account(2)->exportPrefix(), u"Tarnwick %y-%m-%d.dta"_s);
    EXPECT_EQ(account(3)->exportPrefix(), u" %Y-%m-%d.txt"_s);
    EXPECT_EQ(account(1)->owner()->name(), u"Anna Muster"_s);
    EXPECT_EQ(account(1)->loginURL(), QUrl(u"https://bank.example"_s));
    EXPECT_TRUE(account(2)->hasIcon());
    EXPECT_FALSE(account(3)->isDefault());
    EXPECT_FALSE(account(3)->active());
    EXPECT_TRUE(account(2)->accountId()->isSwissIBAN());

    // Payments: IBAN beneficiaries become plain accounts of their text.
    for (const std::int64_t key : {7, 14}) {
        const auto beneficiary = payment<Payment>(key)->beneficiaryAccountId();
        ASSERT_TRUE(beneficiary);
        EXPECT_EQ(beneficiary->className(), u"AccountId"_s);
    }
    EXPECT_EQ(payment<Payment>(7)->beneficiaryAccountId()->string(), swissIBAN);
    EXPECT_EQ(payment<Payment>(3)->beneficiaryAccountId()->string(), u"12-3456-7"_s);
    const auto ezag28 = payment<EZAG28Payment>(4);
    EXPECT_EQ(ezag28->currency(), u"CHF "_s);
    EXPECT_EQ(ezag28->accountingCreditId(), u""_s);
    EXPECT_EQ(ezag28->accountingTextTemplate(), u"Miete"_s);
    EXPECT_FALSE(ezag28->checkSum1());
    EXPECT_EQ(payment<DTA826Payment>(10)->checkSum1(), u"  "_s);
    // EZAG kinds keep charges 2 as 1; the DTA kinds keep it.
    EXPECT_EQ(payment<EZAG32Payment>(5)->taxCode(), 1u);
    EXPECT_EQ(payment<EZAG34Payment>(6)->taxCode(), 1u);
    EXPECT_EQ(payment<EZAGIPIPayment>(8)->taxCode(), 1u);
    EXPECT_EQ(payment<DTA830Payment>(14)->taxCode(), 2u);
    EXPECT_EQ(payment<DTA836Payment>(15)->taxCode(), 2u);
    EXPECT_EQ(payment<DTA830Payment>(14)->bankInstruction()->string(), u"Bitte rasch"_s);

    // Recipients: without a version the later values are the defaults, whatever is stored.
    const auto esr = recipient<ESRRecipient>(1);
    EXPECT_EQ(esr->amount(), Decimal(0));
    EXPECT_EQ(esr->currency(), u"CHF"_s);
    EXPECT_EQ(esr->accountingText(), u""_s);
    EXPECT_EQ(esr->accountingCreditId(), u""_s);
    EXPECT_FALSE(esr->salaryPayment());
    EXPECT_EQ(esr->title(), u"Vorlage 1"_s);
    const auto ezag32 = recipient<EZAG32Recipient>(3);
    EXPECT_FALSE(ezag32->currency());
    EXPECT_EQ(ezag32->accountingCreditId(), std::nullopt);
    EXPECT_EQ(ezag32->amount(), Decimal(100));
    EXPECT_TRUE(ezag32->salaryPayment());
    EXPECT_EQ(recipient<ESRecipient>(2)->accountingText(), u"Buchung 2"_s);
    EXPECT_EQ(recipient<ESRecipient>(2)->beneficiaryAccountId()->className(), u"AccountId"_s);
    EXPECT_EQ(recipient<ESRecipient>(2)->beneficiaryAccountId()->string(), swissIBAN);
    EXPECT_TRUE(recipient<ClearingRecipient>(6)->hasBeneficiary());
    EXPECT_EQ(recipient<ClearingRecipient>(6)->beneficiaryAccountId()->className(), u"AccountId"_s);
    EXPECT_FALSE(recipient<BankInternationalRecipient>(7)->hasBeneficiary());
    EXPECT_TRUE(recipient<CashRecipient>(5)->deliverPersonally());
}

TEST_F(FormerRecords, PaymentsDeriveTheirValues)
{
    const auto ezag22 = payment<EZAG22Payment>(1);
    EXPECT_EQ(ezag22->status(), 1u);
    EXPECT_EQ(payment<Payment>(2)->status(), 0u);
    EXPECT_EQ(payment<Payment>(2)->transactionSequence(), 2);
    EXPECT_EQ(ezag22->amountText(), u"123.46"_s);
    EXPECT_EQ(ezag22->messageString(), u"A\nB"_s);
    EXPECT_EQ(payment<Payment>(2)->messageString(), u""_s);
    EXPECT_EQ(ezag22->messageLabel(), u"Message"_s);
    EXPECT_EQ(ezag22->referenceNumberString(), u"123456789012345678901234567"_s);
    EXPECT_EQ(payment<Payment>(2)->referenceNumberString(), u""_s);
    EXPECT_EQ(payment<Payment>(4)->messageLabel(), u"ReferenceNo"_s);
    EXPECT_EQ(ezag22->clearingIDString(), u"8390"_s);
    EXPECT_EQ(payment<EZAG37Payment>(7)->clearingIDString(), u"UBSWCHZH80A"_s);
    EXPECT_EQ(payment<Payment>(7)->recipientName(), u"Begünstigt"_s);
    EXPECT_EQ(payment<Payment>(2)->recipientName(), u"Empfänger 2"_s);
    EXPECT_EQ(ezag22->debitAccountId(), u"01-162-8"_s);
    EXPECT_EQ(ezag22->debitAccountTitle(), u"Zeta Post"_s);
    EXPECT_EQ(payment<Payment>(10)->accountingDebitId(), u"1020"_s);
    EXPECT_EQ(ezag22->accountingDebitId(), u""_s);

    // Kinds through a bank in Switzerland always have a beneficiary and show its account.
    const auto ezag27 = payment<Payment>(3);
    EXPECT_TRUE(ezag27->hasBeneficiary());
    EXPECT_EQ(ezag27->recipientAccountIdString(), u"12-3456-7"_s);
    EXPECT_TRUE(payment<Payment>(13)->hasBeneficiary());
    EXPECT_EQ(payment<Payment>(2)->recipientAccountIdString(), u"01-162-8"_s);
    EXPECT_FALSE(payment<EZAG97TotalRecord>(9)->isSalaryPayment());

    const struct {
        std::int64_t key;
        const char16_t *type;
    } types[] = {{1, u"22"},   {2, u"24"},   {3, u"27"},   {4, u"28"},   {5, u"32"},   {6, u"34"},
                 {7, u"37"},   {8, u"xx"},   {9, u"97"},   {10, u"826"}, {11, u"827"}, {12, u"830"},
                 {13, u"827"}, {14, u"830"}, {15, u"836"}, {16, u"890"}};
    for (const auto &t : types)
        EXPECT_EQ(payment<Payment>(t.key)->transactionType(), QString::fromUtf16(t.type)) << t.key;

    const auto pz = payment<DTA827PzPayment>(12);
    EXPECT_EQ(pz->headerPaymentType(), u"0"_s);
    EXPECT_EQ(pz->headerRecipientClearingId(), QString(12, u' '));
    pz->setCurrency(u"CHF"_s);
    pz->setIsSalaryPayment(true);
    EXPECT_EQ(pz->transactionType(), u"827"_s);
    EXPECT_EQ(pz->headerPaymentType(), u"1"_s);
    EXPECT_EQ(pz->headerRecipientClearingId(), u"8390        "_s);
    pz->setCurrency(u"chf"_s);
    EXPECT_TRUE(pz->hasForeignCurrency());
    pz->setCurrency(std::nullopt);
    EXPECT_EQ(pz->transactionType(), u"827"_s);
    EXPECT_EQ(pz->headerProcessingDate(), u"000000"_s);
}

TEST_F(FormerRecords, OrdersFindTheirAccountsAndPaymentsInPrintOrder)
{
    EXPECT_EQ(order(1)->debitAccountTitle(), u"Zeta Post"_s);
    EXPECT_EQ(order(1)->debitAccountId(), u"01-162-8"_s);
    EXPECT_EQ(order(1)->displayAmount(), u"***"_s);
    EXPECT_EQ(order(1)->displayCurrency(), u"***"_s);
    EXPECT_EQ(order(1)->exportFileName(), u"QZ 2023-11-14.txt"_s);
    EXPECT_FALSE(order(2)->debitAccount());
    EXPECT_EQ(order(2)->debitAccountTitle(), u""_s);
    EXPECT_EQ(order(2)->debitAccountId(), u""_s);
    EXPECT_EQ(order(2)->displayCurrency(), u"CHF"_s);
    EXPECT_TRUE(order(2)->inArchive());

    const auto keysOf = [](const std::vector<std::shared_ptr<BKRecord>> &records) {
        std::vector<std::int64_t> keys;
        for (const auto &record : records)
            keys.push_back(*record->key());
        return keys;
    };
    EXPECT_EQ(keysOf(order(1)->payments()), (std::vector<std::int64_t>{1, 7}));
    EXPECT_EQ(keysOf(order(2)->payments()), (std::vector<std::int64_t>{10, 13}));

    // Same export date; the missing account's title is empty and sorts first.
    EXPECT_TRUE(std::is_lt(PayInstruction::orderByExportDate(*order(2), *order(1))));
    order(2)->setDebitAccountKey(1);
    EXPECT_TRUE(std::is_eq(PayInstruction::orderByExportDate(*order(2), *order(1))));
    EXPECT_TRUE(std::is_eq(PayInstruction::orderByDebitAccountTitle(*order(2), *order(1))));
}

TEST_F(FormerRecords, DebitAccountsAreCheckedAgainstTheirDocument)
{
    ASSERT_EQ(account(1)->isValid(), true) << account(1)->errorText().toStdString();
    ASSERT_EQ(account(2)->isValid(), true) << account(2)->errorText().toStdString();

    // A second active account with the same title: both are refused.
    auto twin = std::dynamic_pointer_cast<DebitAccount>(account(2)->copy());
    twin->setTitle(account(1)->title());
    EXPECT_EQ(twin->isValid(), false);
    EXPECT_EQ(twin->errorText(), u"AccountTitleExists"_s);

    // The clearing number counts for bank accounts only.
    auto bank = std::dynamic_pointer_cast<DebitAccount>(account(2)->copy());
    bank->setClearingId(ClearingId(u"123456"_s));
    EXPECT_EQ(bank->isValid(), false);
    EXPECT_EQ(bank->errorText(), u"ClearingIdInvalid"_s);
    bank->setType(0);
    EXPECT_EQ(bank->isValid(), true);

    // The reasons in their order, each the application's text (here the key).
    DebitAccount empty;
    empty.setAccountId(std::make_shared<AccountId>(u"CH93 0076 2011 6238 5295 8"_s));
    empty.setType(1);
    empty.setClearingId(ClearingId(u"12"_s));
    EXPECT_EQ(empty.isValid(), false);
    EXPECT_TRUE(empty.errorText().startsWith(u"TitleEmpty"_s));
    EXPECT_TRUE(empty.errorText().endsWith(u"ClearingIdInvalidNameEmptyPostCodeEmptyTownEmpty"_s))
        << empty.errorText().toStdString();
}

TEST(FormerRecordMembers, EachMemberAllowsOnlyItsOwnRecordClasses)
{
    QZDocument document;
    const auto read = document.read(package(u"wrongmember.tarnwick"_s));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().member, u"debitAccounts.data"_s);
    EXPECT_EQ(read.error().archiveError.className, u"EZAG22Payment"_s);
}

TEST(FormerRecordMembers, ANumberPastAnyKeyIsRefused)
{
    QZDocument document;
    const auto read = document.read(package(u"hugenumber.tarnwick"_s));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().archiveError.code, tarnwick::platform::KeyedArchive::Code::badValue);
}

TEST_F(FormerRecords, EachTopTrayGetsOneTrayPerActiveAccount)
{
    const struct {
        std::shared_ptr<BKTreeNode> root;
        BKTable *table;
        QStringList titles;
    } trees[] = {
        {document.paymentsTrayTree(),
         &document.paymentsTable(),
         {u"Acquired"_s, u"Ready"_s, u"InArchive"_s, u"Deleted"_s}},
        {document.payInstructionsTrayTree(),
         &document.payInstructionsTable(),
         {u"Ready"_s, u"InArchive"_s}},
    };
    for (const auto &tree : trees) {
        ASSERT_TRUE(tree.root);
        ASSERT_EQ(tree.root->childCount(), tree.titles.size());
        for (int i = 0; i < tree.root->childCount(); ++i) {
            const auto *top = dynamic_cast<TrayNode *>(tree.root->childAtIndex(i).get());
            ASSERT_TRUE(top);
            SCOPED_TRACE(top->title().toStdString());
            EXPECT_EQ(top->title(), tree.titles[i]);
            EXPECT_TRUE(top->expandable());
            ASSERT_EQ(top->childCount(), 2);
            // Sorted by title; the inactive account has none.
            const std::int64_t keys[] = {2, 1};
            for (int a = 0; a < 2; ++a) {
                const auto *child = dynamic_cast<TrayNode *>(top->childAtIndex(a).get());
                ASSERT_TRUE(child);
                EXPECT_EQ(child->title(), account(keys[a])->title());
                EXPECT_FALSE(child->expandable());
                EXPECT_EQ(child->selectionRule()->ruleItems().size(),
                          top->selectionRule()->ruleItems().size() + 1);
                for (const auto &record : tree.table->selectAll()) {
                    const bool expected = top->selectionRule()->evaluateWithObject(*record) &&
                                          record->valueForField(BKField::debitAccountKey) ==
                                              BKFieldValue(Decimal(keys[a]));
                    EXPECT_EQ(child->selectionRule()->evaluateWithObject(*record), expected)
                        << *record->key();
                }
            }
        }
    }
    // What each top tray of payments accepts.
    const auto accepted = [&](int tray) {
        std::set<std::int64_t> keys;
        const auto *top =
            static_cast<TrayNode *>(document.paymentsTrayTree()->childAtIndex(tray).get());
        for (const auto &record : document.paymentsTable().selectAll()) {
            if (top->selectionRule()->evaluateWithObject(*record))
                keys.insert(*record->key());
        }
        return keys;
    };
    EXPECT_EQ(accepted(1), (std::set<std::int64_t>{1, 7, 10}));
    EXPECT_EQ(accepted(2), (std::set<std::int64_t>{13}));
    EXPECT_EQ(accepted(3), (std::set<std::int64_t>{16}));
    EXPECT_EQ(accepted(0).size(), 11u);

    // Reading again rebuilds the account trays from scratch.
    ASSERT_TRUE(document.read(package(u"records.tarnwick"_s)));
    EXPECT_EQ(document.paymentsTrayTree()->childAtIndex(0)->childCount(), 2);
}

TEST_F(FormerRecords, EveryRecordSurvivesOurOwnArchive)
{
    // Addresses of objects differ between the two readings; everything else must not.
    const QRegularExpression pointers(u"0x[0-9a-f]+"_s);
    const auto shown = [&](const BKRecord &record) {
        return record.description().replace(pointers, u"0x"_s);
    };
    const QStringList members = QZDocument::memberNames();
    BKTable *tables[] = {&document.debitAccountsTable(), &document.recipientsTable(),
                         &document.paymentsTable(), &document.payInstructionsTable()};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(members[i].toStdString());
        const auto classes = packageMemberClasses(members[i]);
        BKTable again;
        ASSERT_TRUE(again.unarchiveData(tables[i]->archivedData(classes), classes));
        ASSERT_EQ(again.countAll(), tables[i]->countAll());
        for (const auto &record : tables[i]->selectAll()) {
            const auto read = again.selectForKey(*record->key());
            ASSERT_TRUE(read);
            EXPECT_EQ(read->className(), record->className());
            EXPECT_EQ(shown(*read), shown(*record));
        }
    }
}
