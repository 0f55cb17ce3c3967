/*
 * Checks how records of the former edition, the yorvel classes, are turned into objects of the new
 * model: addresses, debit accounts, payments, orders and templates. Each test fills an old record,
 * gives it to the matching serialization, and compares the new object created in the fixture's
 * context. Gaps do not stop a conversion; the object is created all the same, but it is not done
 * or not valid. Payments find their debit account through the account number saved with the new
 * account's old version data, so accounts must exist before payments are converted, and payments
 * before they can be grouped into orders.
 */
#include <support/rules/formerfixture.h>

#include <rules/debitaccountibanvalidator.h>
#include <model/entityinfo.h>
#include <import/formeredition/oldtonewaddressserialization.h>
#include <import/formeredition/oldtonewdebitaccountserialization.h>
#include <import/formeredition/oldtonewpaymentinstructionserialization.h>
#include <import/formeredition/oldtonewpaymentserialization.h>
#include <import/formeredition/oldtonewtemplateserialization.h>
#include <import/formeredition/oldtonewutils.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <model/paymentinstruction.h>
#include <yorvel/debitaccount.h>
#include <yorvel/dtapayments.h>
#include <yorvel/ezagpayments.h>
#include <yorvel/iban.h>
#include <yorvel/payinstruction.h>
#include <yorvel/postaccountid.h>
#include <yorvel/qzdocument.h>
#include <yorvel/recipientkinds.h>
#include <yorvel/swissiban.h>

#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

// The clearing number 00762 stands right after the check digits, which the test of the red slip
// relies on.
const QString swissIBAN = u"CH9300762011623852957"_s;
// The counterpart that is a valid IBAN but not a Swiss one, for cases where the country of the
// account decides the result.
const QString germanIBAN = u"DE89370400440532013000"_s;

// A complete old address with street and house number in one text, as the former edition stored
// them. The country may be empty or absent, and the two are not the same to each conversion.
yorvel::Address oldAddress(const QString &name, const std::optional<QString> &country = u"CH"_s)
{
    yorvel::Address address;
    address.setName(name);
    address.setAddress1(u"Bahnhofstrasse 12a"_s);
    address.setAddress2(u"Postfach"_s);
    address.setPostCode(u"8001"_s);
    address.setTown(u"Zürich"_s);
    address.setCountryCode(country);
    return address;
}

// Gives each test a new store with its context. Converted objects are inserted into this context,
// and only a test that is about saving saves it.
class FormerConversions : public ::testing::Test {
protected:
    FormerFixture fixture;
    // Bound to the fixture's context, so the fixture must stay declared above it; members are
    // initialised in the order of their declaration.
    platform::ObjectContext &context = fixture.context();
};

// Both letter cases of month and year count, as in %B and %b, but %Q is left as it is while %q is
// the quarter. A shift such as ":b/y+1" is replaced as a whole by one wildcard, and a percent sign
// without a known letter stays in the text.
TEST_F(FormerConversions, AccountingTextPlaceholdersBecomeWildcards)
{
    const QList<std::pair<QString, QString>> cases{
        {u"Miete %B %Y"_s, u"Miete ${MONTH} ${YEAR}"_s},
        {u"Lohn :m-1"_s, u"Lohn ${PREV_MONTH}"_s},
        {u"Bonus :b/y+1"_s, u"Bonus ${NEXT_MONTH}"_s},
        {u"%q %Q :q-1 :q/Y+1"_s, u"${QUARTER} %Q ${PREV_QUARTER} ${NEXT_QUARTER}"_s},
        {u"%m/%m :Y+1 :y-1"_s, u"${MONTH}/${MONTH} ${NEXT_YEAR} ${PREV_YEAR}"_s},
        {u"%b%y"_s, u"${MONTH}${YEAR}"_s},
        {u"Kein Platzhalter: 100%"_s, u"Kein Platzhalter: 100%"_s},
    };
    // One template serves all cases, so a conversion has to replace the earlier text and not add
    // to it.
    PaymentTemplate *entity = PaymentTemplate::insertNew(context);
    for (const auto &[old, converted] : cases) {
        OldToNewUtils::convertAccountingText(old, *entity);
        EXPECT_EQ(entity->accountingText(), converted) << old.toStdString();
    }
    // An absent text must empty the field; otherwise the text of the last case would still be
    // there.
    OldToNewUtils::convertAccountingText(std::nullopt, *entity);
    EXPECT_EQ(entity->accountingText(), QString());
}

// The creation and modification details are copied from the old record instead of being set to
// now. An absent user has to stay absent, even after the save, and must not be filled with the
// current one.
TEST_F(FormerConversions, InformationCopiesAnAbsentUserAndSurvivesTheSave)
{
    yorvel::EZAG24Payment old;
    const QDateTime created(QDate(2019, 3, 4), QTime(10, 0), QTimeZone::utc());
    old.setCreationDate(created);
    old.setCreationUser(std::nullopt);
    old.setModificationDate(created.addDays(1));
    old.setModificationUser(u"beat"_s);
    Payment *payment = OldToNewPaymentSerialization(context).convert(old);
    ASSERT_TRUE(payment->info());
    ASSERT_TRUE(context.save());

    // A second context on the same store reads the object again, so the values compared come from
    // what was saved and not from the object still in memory.
    auto other = platform::ObjectContext::create(fixture.store());
    ASSERT_TRUE(other);
    auto reread = (*other)->existingObject(payment->info()->objectId());
    ASSERT_TRUE(reread);
    const auto *info = dynamic_cast<EntityInfo *>(*reread);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->creationUser(), std::nullopt);
    EXPECT_EQ(info->creationDate(), created);
    EXPECT_EQ(info->modificationDate(), created.addDays(1));
    EXPECT_EQ(info->modificationUser(), u"beat"_s);
}

// The old street line is split into street and house number, and the second address line is
// dropped. An empty or absent country becomes CH, while a country that is given, such as DE, is
// kept.
TEST_F(FormerConversions, AddressesSplitTheStreetAndCutToTheLimits)
{
    Address *plain = OldToNewAddressSerialization(context).convert(oldAddress(u"Anna"_s, u""_s));
    EXPECT_EQ(plain->street(), u"Bahnhofstrasse"_s);
    EXPECT_EQ(plain->buildingNo(), u"12a"_s);
    EXPECT_EQ(plain->postalCode(), u"8001"_s);
    EXPECT_EQ(plain->city(), u"Zürich"_s);
    EXPECT_EQ(plain->countryCode(), u"CH"_s);
    EXPECT_FALSE(plain->fullAddress().contains(u"Postfach"_s));

    // An old address without any values gives an empty street but no building number at all, so
    // the two fields show their gaps differently.
    yorvel::Address missing;
    Address *empty = OldToNewAddressSerialization(context).convert(missing);
    EXPECT_EQ(empty->countryCode(), u"CH"_s);
    EXPECT_EQ(empty->street(), QString());
    EXPECT_EQ(empty->buildingNo(), std::nullopt);
    EXPECT_EQ(empty->name().value_or(QString()), QString());

    // Every text is kept whole, however long: the form says what the bank cannot take.
    QString longName;
    // Each of the 80 letters is an e with a combining accent and takes two code units, 160 in all.
    // Any cut by length would show here, even one that counts letters.
    for (int i = 0; i < 80; ++i)
        longName += u"e\u0301"_s;
    yorvel::Address old = oldAddress(longName, u"DE"_s);
    // Split at the blank between letters and digits: 40 characters of street and a building number
    // of 20, both kept in full.
    old.setAddress1(QString(40, u'S') + u" "_s + QString(20, u'1'));
    Address *whole = OldToNewAddressSerialization(context).convert(old);
    EXPECT_EQ(whole->name(), longName);
    EXPECT_EQ(whole->street(), QString(40, u'S'));
    EXPECT_EQ(whole->buildingNo(), QString(20, u'1'));
    EXPECT_EQ(whole->countryCode(), u"DE"_s);
}

// The folder before the slash goes, and an ending like .txt or .dta is replaced by .xml. An empty
// or absent prefix gives an empty template and not a bare ".xml", so that the checks can report it
// as missing.
TEST_F(FormerConversions, FileTemplatesFromExportPrefixes)
{
    const QList<std::pair<std::optional<QString>, QString>> cases{
        {u"Export/Zahlung %d.%m.%Y.txt"_s, u"Zahlung ${DAY}.${MONTH}.${YEAR}.xml"_s},
        {u"%Y-%m-%d"_s, u"${YEAR}-${MONTH}-${DAY}.xml"_s},
        {u"%y"_s, u"${YEAR}.xml"_s},
        {u"Tarnwick %b %e.dta"_s, u"Tarnwick ${MONTH} ${DAY}.xml"_s},
        // A date part after the last dot is no extension: files of different years must differ.
        {u"Zahlung %d.%m.%Y"_s, u"Zahlung ${DAY}.${MONTH}.${YEAR}.xml"_s},
        {u"%M %D"_s, u"%M %D.xml"_s},
        {u""_s, u""_s},
        {std::nullopt, u""_s},
    };
    for (const auto &[prefix, expected] : cases)
        EXPECT_EQ(OldToNewDebitAccountSerialization::fileTemplate(prefix), expected)
            << prefix.value_or(u"(none)"_s).toStdString();
}

// The new account keeps the old number, format and export prefix in its old version data. They are
// needed later, as payments of the former edition can be matched to the account only through the
// old number.
TEST_F(FormerConversions, DebitAccountsKeepTheirOldIdentity)
{
    auto validator =
        std::make_shared<DebitAccountValidator>(std::make_shared<DebitAccountIBANValidator>());
    const OldToNewDebitAccountSerialization serialization(context, validator);

    yorvel::DebitAccount swiss;
    swiss.setTitle(u"Haupt"_s);
    // The old type 3 becomes the raw format 1 in the new account, while the old version data below
    // still holds the 3.
    swiss.setType(3);
    swiss.setAccountId(std::make_shared<yorvel::SwissIBAN>(swissIBAN));
    // Written in lower case to show that the currency is turned into upper case.
    swiss.setCurrency(u"chf"_s);
    swiss.setOwner(oldAddress(QString(80, u'A')));
    swiss.setExportPath(u"/tmp"_s);
    swiss.setExportPrefix(u"Export/%Y.txt"_s);
    swiss.setLoginURL(QUrl(u"https://bank.example/login"_s));
    swiss.setAccountingNo(u"1020"_s);
    swiss.setIsDefault(true);
    // The conversion returns the account together with the problems its validator found, and the
    // account is created in either case.
    const auto [account, problems] = serialization.convert(swiss);
    EXPECT_EQ(account->name(), u"Haupt"_s);
    EXPECT_EQ(account->number(), swissIBAN);
    EXPECT_EQ(account->currency(), u"CHF"_s);
    EXPECT_EQ(account->rawFormat(), 1);
    EXPECT_EQ(account->fileTemplate(), u"${YEAR}.xml"_s);
    EXPECT_EQ(account->storageLocation(), u"/tmp"_s);
    EXPECT_EQ(account->ebankingURL(), u"https://bank.example/login"_s);
    EXPECT_EQ(account->accountingDebitID(), u"1020"_s);
    EXPECT_TRUE(account->isDefault());
    // Whole: the review and the form say that it is too long for the bank.
    EXPECT_EQ(account->address()->name(), QString(80, u'A'));
    ASSERT_TRUE(account->oldVersionData());
    EXPECT_EQ(account->oldVersionData()->accountID(), swissIBAN);
    EXPECT_EQ(account->oldVersionData()->rawFormat(), 3);
    EXPECT_EQ(account->oldVersionData()->exportTemplate(), u"Export/%Y.txt"_s);
    // Only these two problems are ruled out, as the name and the storage location are set. Others
    // may remain, which is why the done mark is compared with the list below and not with a fixed
    // value.
    EXPECT_FALSE(problems.contains(DebitAccountValidator::Error::emptyAddressName));
    EXPECT_FALSE(problems.contains(DebitAccountValidator::Error::storageInvalid));
    // The done mark and the list of problems have to agree: done exactly when there is nothing to
    // review.
    EXPECT_EQ(account->isDone(), problems.empty());

    // A postal account, no export path, prefix or owner: every gap is a problem to review.
    yorvel::DebitAccount postal;
    postal.setExportPrefix(std::nullopt);
    postal.setExportPath(std::nullopt);
    postal.setOwner(std::nullopt);
    // A postal account number is no IBAN. It is therefore not taken over as the account's number,
    // which stays unset and is reported as invalidIBAN, but the old version data keeps it for
    // matching payments.
    postal.setAccountId(std::make_shared<yorvel::PostAccountId>(u"01-162-8"_s));
    const auto [bare, bareProblems] = serialization.convert(postal);
    EXPECT_EQ(bare->number(), std::nullopt);
    EXPECT_EQ(bare->oldVersionData()->accountID(), u"01-162-8"_s);
    EXPECT_EQ(bare->storageLocation(), std::nullopt);
    EXPECT_EQ(bare->ebankingURL(), std::nullopt);
    EXPECT_EQ(bare->fileTemplate(), QString());
    EXPECT_FALSE(bare->isDone());
    // Looks for these problems without demanding that they be the only ones, so a further check in
    // the validator does not break the test.
    for (DebitAccountValidator::Error error :
         {DebitAccountValidator::Error::emptyName, DebitAccountValidator::Error::emptyTemplate,
          DebitAccountValidator::Error::emptyAddressName,
          DebitAccountValidator::Error::emptyPostalCode, DebitAccountValidator::Error::emptyCity,
          DebitAccountValidator::Error::storageInvalid, DebitAccountValidator::Error::invalidIBAN})
        EXPECT_TRUE(bareProblems.contains(error)) << int(error);
}

// One old payment class with the numbers expected for it. The payment is built by a function
// because each case needs its own class and settings, and it is made only when the loop reaches
// it.
struct ClassCase {
    const char *name;
    std::function<std::unique_ptr<yorvel::Payment>()> make;
    // Legacy type, type and view type, in this order. The legacy type identifies the old class,
    // while the other two may be shared by several classes.
    OldToNewPaymentSerialization::Types expected;
};

// Creates a payment of the given class in CHF and returns it as the base class, so all cases fit
// into one list.
template<class T>
std::unique_ptr<yorvel::Payment> make(const std::function<void(T &)> &setUp = {})
{
    auto payment = std::make_unique<T>();
    payment->setCurrency(u"CHF"_s);
    // Runs after the currency has been set, so a case can replace CHF with its own currency.
    // Without a function the payment keeps the plain defaults.
    if (setUp)
        setUp(*payment);
    return payment;
}

// The class alone does not settle the type. For some classes the currency, the BIC, the creditor's
// IBAN or the address moves the payment between the domestic types 3 and 4 and the international 5
// and 6. The two total records are not real payments and get legacy type 0 and -1 for the rest.
TEST_F(FormerConversions, PaymentClassesGiveLegacyTypeKindAndForm)
{
    using Types = OldToNewPaymentSerialization::Types;
    // For this class the bank's country decides. With a BIC it is read from the fifth and sixth
    // letters after dropping blanks, so "UBSW CHZH80A" gives CH and type 3, and a BIC that is too
    // short counts as foreign. Without a BIC the address decides: an empty country is domestic,
    // but an absent country or address is foreign.
    auto dta830 = [](const QString &clearing, bool bic, const QString &currency,
                     const std::optional<yorvel::Address> &address) {
        // Copies the arguments, because the returned function runs in the loop below, long after
        // the texts passed to this call are gone.
        return [=] {
            return make<yorvel::DTA830Payment>([=](yorvel::DTA830Payment &payment) {
                payment.setRecipientClearingString(clearing);
                payment.setIsBIC(bic);
                payment.setCurrency(currency);
                payment.setRecipientAddress(address);
            });
        };
    };
    const std::vector<ClassCase> cases{
        {"EZAG22", [] { return make<yorvel::EZAG22Payment>(); }, Types{1, 21, 1}},
        {"EZAG22 beneficiary",
         [] {
             return make<yorvel::EZAG22Payment>(
                 [](yorvel::EZAG22Payment &payment) { payment.setHasBeneficiary(true); });
         },
         Types{1, 22, 1}},
        {"EZAG24", [] { return make<yorvel::EZAG24Payment>(); }, Types{2, 7, -1}},
        {"EZAG27 CHF", [] { return make<yorvel::EZAG27Payment>(); }, Types{3, 3, 2}},
        {"EZAG27 USD",
         [] {
             // Lower case on purpose: the currency has to be recognised as foreign without regard
             // to case, which turns type 3 into 4.
             return make<yorvel::EZAG27Payment>(
                 [](yorvel::EZAG27Payment &payment) { payment.setCurrency(u"usd"_s); });
         },
         Types{3, 4, 2}},
        {"EZAG28", [] { return make<yorvel::EZAG28Payment>(); }, Types{4, 1, 0}},
        {"EZAG32", [] { return make<yorvel::EZAG32Payment>(); }, Types{5, 6, 3}},
        {"EZAG34", [] { return make<yorvel::EZAG34Payment>(); }, Types{6, 8, 4}},
        {"EZAG37", [] { return make<yorvel::EZAG37Payment>(); }, Types{7, 6, 3}},
        {"EZAGIPI", [] { return make<yorvel::EZAGIPIPayment>(); }, Types{8, 6, 3}},
        {"DTA826", [] { return make<yorvel::DTA826Payment>(); }, Types{9, 1, 0}},
        {"DTA827Bz", [] { return make<yorvel::DTA827BzPayment>(); }, Types{12, 3, 2}},
        {"DTA827Pz", [] { return make<yorvel::DTA827PzPayment>(); }, Types{11, 21, 1}},
        {"DTA827 EUR",
         [] {
             // EUR is still type 3 for this class, whereas a DTA830 payment to a Liechtenstein
             // bank in EUR is type 4.
             return make<yorvel::DTA827Payment>(
                 [](yorvel::DTA827Payment &payment) { payment.setCurrency(u"EUR"_s); });
         },
         Types{10, 3, 2}},
        {"DTA830 Swiss BIC", dta830(u"UBSW CHZH80A"_s, true, u"CHF"_s, std::nullopt),
         Types{13, 3, 2}},
        {"DTA830 Swiss BIC EUR", dta830(u"UBSWLIZH80A"_s, true, u"EUR"_s, std::nullopt),
         Types{13, 4, 2}},
        {"DTA830 short BIC", dta830(u"UBSW"_s, true, u"CHF"_s, oldAddress(u"A"_s)),
         Types{13, 6, 3}},
        {"DTA830 German BIC", dta830(u"DEUTDEFF"_s, true, u"CHF"_s, oldAddress(u"A"_s)),
         Types{13, 6, 3}},
        {"DTA830 empty country", dta830(u"UBSWCHZH"_s, false, u"CHF"_s, oldAddress(u"A"_s, u""_s)),
         Types{13, 3, 2}},
        {"DTA830 no address", dta830(u"UBSWCHZH"_s, false, u"CHF"_s, std::nullopt),
         Types{13, 6, 3}},
        {"DTA830 no country", dta830(u"x"_s, false, u"CHF"_s, oldAddress(u"A"_s, std::nullopt)),
         Types{13, 6, 3}},
        {"DTA836 Swiss",
         [] {
             return make<yorvel::DTA836Payment>([](yorvel::DTA836Payment &payment) {
                 // An account in Switzerland makes even this international class a domestic
                 // payment of type 3.
                 payment.setBeneficiaryAccountId(std::make_shared<yorvel::SwissIBAN>(swissIBAN));
             });
         },
         Types{14, 3, 2}},
        {"DTA836 SEPA",
         [] {
             // EUR, a foreign IBAN and a BIC together give type 5. The next case differs only in
             // leaving the BIC flag unset and falls back to type 6, although the text of the
             // bank's code is the same.
             return make<yorvel::DTA836Payment>([](yorvel::DTA836Payment &payment) {
                 payment.setBeneficiaryAccountId(std::make_shared<yorvel::IBAN>(germanIBAN));
                 payment.setCurrency(u"EUR"_s);
                 payment.setIsBIC(true);
                 payment.setRecipientClearingString(u"DEUTDEFF"_s);
             });
         },
         Types{14, 5, 3}},
        {"DTA836 no BIC",
         [] {
             return make<yorvel::DTA836Payment>([](yorvel::DTA836Payment &payment) {
                 payment.setBeneficiaryAccountId(std::make_shared<yorvel::IBAN>(germanIBAN));
                 payment.setCurrency(u"EUR"_s);
                 payment.setRecipientClearingString(u"DEUTDEFF"_s);
             });
         },
         Types{14, 6, 3}},
        {"EZAG97 total", [] { return make<yorvel::EZAG97TotalRecord>(); }, Types{0, -1, -1}},
        {"DTA890 total", [] { return make<yorvel::DTA890TotalRecord>(); }, Types{0, -1, -1}},
    };
    const OldToNewPaymentSerialization serialization(context);
    for (const ClassCase &test : cases) {
        const std::unique_ptr<yorvel::Payment> old = test.make();
        // Converted through a reference to the base class, so the serialization has to find out
        // the real class itself.
        const Payment *payment = serialization.convert(*old);
        EXPECT_EQ(payment->rawLegacyType(), test.expected.legacyType) << test.name;
        EXPECT_EQ(payment->rawType(), test.expected.type) << test.name;
        EXPECT_EQ(payment->rawViewType(), test.expected.viewType) << test.name;
    }
}

// A former document with one debit account under key 1, and its counterpart in the new store.
class FormerPayments : public FormerConversions {
protected:
    // Links the old and the new account by nothing but the number 01-162-8. The key 1 is known
    // only to the old document and means nothing in the new store.
    void SetUp() override
    {
        yorvel::DebitAccount old;
        old.setKey(1);
        old.setAccountId(std::make_shared<yorvel::PostAccountId>(u"01-162-8"_s));
        old.setCurrency(u"EUR"_s);
        ASSERT_TRUE(document.debitAccountsTable().add(old));
        account = DebitAccount::create(context);
        account->setName(u"Konto"_s);
        account->setOldVersionData(OldVersionDebitData::create(context));
        account->oldVersionData()->setAccountID(u"01-162-8"_s);
    }

    // A payment stores just the key of its debit account, so it needs the document to look the
    // account up. The key is 1 unless a test passes another one, and no value means a payment
    // without account.
    template<class T>
    std::unique_ptr<T> inDocument(std::optional<std::int64_t> accountKey = 1)
    {
        auto payment = std::make_unique<T>();
        payment->setDocument(&document);
        payment->setDebitAccountKey(accountKey);
        payment->setCurrency(u"CHF"_s);
        return payment;
    }

    // Payments made by inDocument() point to this document, which as a member lives until the test
    // has ended.
    yorvel::QZDocument document;
    DebitAccount *account = nullptr;
};

// A SEPA payment that was also marked urgent: the SEPA service level wins.
class UrgentDTA836Payment final : public yorvel::DTA836Payment, public yorvel::HasUrgent {
public:
    bool urgent() const override { return true; }
    // Does nothing, so the payment stays urgent whatever the conversion or a test sets.
    void setUrgent(bool) override {}
};

// Takes one payment with all its fields through the conversion, then charges and service levels
// with payments of their own, since these depend on the class.
TEST_F(FormerPayments, PaymentFieldsChargesAndServiceLevels)
{
    const OldToNewPaymentSerialization serialization(context);
    auto old = inDocument<yorvel::EZAG28Payment>();
    old->setAccountingText(u"Miete %B"_s);
    old->setAccountingCreditId(u"K-1"_s);
    // Midnight in UTC is 01:00 in Zurich on the same 4 January, so the expected value below is the
    // start of that day in local time.
    old->setDueDate(QDateTime(QDate(2020, 1, 4), QTime(0, 0), QTimeZone::utc()));
    old->setInArchive(true);
    old->setActive(false);
    old->setRecipientAccountId(std::make_shared<yorvel::PostAccountId>(u"01 162 8"_s));
    old->setRecipientAddress(oldAddress(u"Werk"_s));
    old->setReferenceNumber(yorvel::ReferenceNumber(u"210000000003139471430009017"_s,
                                                    yorvel::ReferenceNumber::ShortAccountId::No));
    const Payment *payment = serialization.convert(*old);
    EXPECT_EQ(payment->accountingText(), u"Miete ${MONTH}"_s);
    EXPECT_EQ(payment->accountingCreditID(), u"K-1"_s);
    // The day the former edition shows for its moment in Zurich.
    EXPECT_EQ(payment->executionDate(), QDate(2020, 1, 4).startOfDay());
    EXPECT_TRUE(payment->inArchive());
    EXPECT_FALSE(payment->isActive());
    // The payment itself is in CHF; the EUR comes from the debit account of the document.
    EXPECT_EQ(payment->senderCurrencyISO(), u"EUR"_s);
    EXPECT_EQ(payment->debitAccount(), account);
    // The account was written with blanks, "01 162 8", and the new payment must hold it without
    // them.
    EXPECT_EQ(payment->creditorAccountID(), old->recipientAccountIdString()->remove(u' '));
    ASSERT_TRUE(payment->creditorAddress());
    EXPECT_EQ(payment->creditorAddress()->name(), u"Werk"_s);
    EXPECT_EQ(payment->referenceNumber(), old->referenceNumberString());

    // Tax codes 0 to 3 become charge bearers 1 to 4; any other code none.
    for (const auto &[code, bearer] :
         QList<std::pair<std::uint32_t, qint32>>{{0, 1}, {3, 4}, {4, 0}}) {
        auto sepa = inDocument<yorvel::DTA836Payment>();
        // The code is moved up by one because 0 is taken by "none" in the new model: 0 becomes 1
        // and 3 becomes 4, and 4 lies outside the known range and gives 0. The form code is copied
        // unchanged.
        sepa->setTaxCode(code);
        sepa->setFormCode(7);
        const Payment *converted = serialization.convert(*sepa);
        EXPECT_EQ(converted->rawChargeBearer(), bearer) << code;
        EXPECT_EQ(converted->formCode(), 7);
    }

    auto urgent = inDocument<yorvel::EZAG32Payment>();
    // For a payment without SEPA the urgent flag alone sets service level 4.
    urgent->setUrgent(true);
    EXPECT_EQ(serialization.convert(*urgent)->rawServiceLevelCode(), 4);

    auto sepaUrgent = inDocument<UrgentDTA836Payment>();
    sepaUrgent->setBeneficiaryAccountId(std::make_shared<yorvel::IBAN>(germanIBAN));
    sepaUrgent->setCurrency(u"EUR"_s);
    sepaUrgent->setIsBIC(true);
    sepaUrgent->setRecipientClearingString(u"DEUTDEFF"_s);
    const Payment *sepa = serialization.convert(*sepaUrgent);
    EXPECT_EQ(sepa->rawType(), 5);
    EXPECT_EQ(sepa->rawServiceLevelCode(), 1);
}

// The way goes from the payment's key to the old account, from there to its number, and then to
// the new account that has this number in its old version data. If a step finds nothing, the
// payment is converted without a debit account.
TEST_F(FormerPayments, DebitAccountFoundByTheOldAccountId)
{
    const OldToNewPaymentSerialization serialization(context);
    EXPECT_EQ(serialization.convert(*inDocument<yorvel::EZAG24Payment>())->debitAccount(), account);

    yorvel::DebitAccount other;
    other.setKey(2);
    other.setAccountId(std::make_shared<yorvel::PostAccountId>(u"80-2-5"_s));
    // The document knows this account, but the new store has no counterpart with the number
    // 80-2-5, so the search fails at its last step.
    ASSERT_TRUE(document.debitAccountsTable().add(other));
    EXPECT_EQ(serialization.convert(*inDocument<yorvel::EZAG24Payment>(2))->debitAccount(),
              nullptr);
    EXPECT_EQ(
        serialization.convert(*inDocument<yorvel::EZAG24Payment>(std::nullopt))->debitAccount(),
        nullptr);
}

// The beneficiary becomes the creditor and the old recipient, the bank, becomes the agent. Only a
// Swiss IBAN gives a clearing number: 00762 from the first one, nothing from the German one.
TEST_F(FormerPayments, RedSlipTakesTheClearingNumberOfASwissIBAN)
{
    const OldToNewPaymentSerialization serialization(context);
    for (const auto &[iban, clearing] : QList<std::pair<QString, std::optional<QString>>>{
             {u"CH93 0076 2011 6238 5295 7"_s, u"00762"_s}, {germanIBAN, std::nullopt}}) {
        auto old = inDocument<yorvel::EZAG22Payment>();
        old->setHasBeneficiary(true);
        old->setBeneficiaryAccountId(std::make_shared<yorvel::IBAN>(iban));
        old->setBeneficiaryAddress(oldAddress(u"Beatrice"_s));
        old->setRecipientAccountId(std::make_shared<yorvel::PostAccountId>(u"01-162-8"_s));
        old->setRecipientAddress(oldAddress(u"Bank"_s));
        const Payment *payment = serialization.convert(*old);
        // The IBAN is stored without blanks, whichever way it was written.
        EXPECT_EQ(payment->creditorAccountID(), QString(iban).remove(u' '));
        EXPECT_EQ(payment->creditorAgentAccountID(), u"01-162-8"_s);
        // Both sides fall back to an empty text, so an agent's number that is absent and one that
        // is empty pass alike.
        EXPECT_EQ(payment->creditorAgentID().value_or(QString()), clearing.value_or(QString()))
            << iban.toStdString();
        EXPECT_EQ(payment->rawType(), 22);
        ASSERT_TRUE(payment->creditorAgentAddress());
        EXPECT_EQ(payment->creditorAgentAddress()->name(), u"Bank"_s);
    }
}

// An order takes the payments that carry its key and are active. Without such a payment no order
// is created.
TEST_F(FormerPayments, OrdersCollectOnlyActivePaymentsWithTheirKey)
{
    const OldToNewPaymentInstructionSerialization serialization(context);
    // Builds a payment for an order key and returns it as the general record type, as the
    // conversion receives a mixed list of records.
    auto payment = [this](std::optional<std::int64_t> order, bool active) {
        auto old = inDocument<yorvel::EZAG24Payment>();
        old->setPayInstructionKey(order);
        old->setActive(active);
        return std::shared_ptr<yorvel::BKRecord>(std::move(old));
    };
    // Holds one active payment for key 5 and several that must not be taken: an inactive one,
    // others with a different key or none, and a debit account that is no payment at all.
    const std::vector<std::shared_ptr<yorvel::BKRecord>> payments{
        payment(5, true),  payment(5, false),
        payment(6, true),  payment(std::nullopt, true),
        payment(-1, true), std::make_shared<yorvel::DebitAccount>()};

    yorvel::PayInstruction exported;
    exported.setKey(5);
    const QDateTime exportDate(QDate(2021, 6, 1), QTime(8, 0), QTimeZone::utc());
    exported.setExportDate(exportDate);
    exported.setInArchive(true);
    exported.setPath(u"/tmp/order.xml"_s);
    PaymentInstruction *order = serialization.convert(exported, payments);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->payments().size(), 1);
    // The date of the export becomes the creation date of the order; the date of the conversion
    // plays no part.
    EXPECT_EQ(order->creationDate(), exportDate);
    EXPECT_TRUE(order->inArchive());
    EXPECT_EQ(order->path(), u"/tmp/order.xml"_s);

    // Without a key an order takes the payments that name -1; never exported, it has no date.
    yorvel::PayInstruction keyless;
    PaymentInstruction *minusOne = serialization.convert(keyless, payments);
    ASSERT_TRUE(minusOne);
    EXPECT_EQ(minusOne->payments().size(), 1);
    EXPECT_EQ(minusOne->creationDate(), std::nullopt);
    EXPECT_EQ(minusOne->path().value_or(QString()), QString());

    // Counted beforehand, so the test can show that an order without active payments returns null
    // and also leaves no unused object in the context.
    const qsizetype inserted = context.insertedObjects().size();
    yorvel::PayInstruction inactive;
    inactive.setKey(7);
    EXPECT_EQ(serialization.convert(inactive, {payment(7, false)}), nullptr);
    EXPECT_EQ(context.insertedObjects().size(), inserted);

    // Payments that no grouping can place (no debit account) give no order either.
    auto orphan = inDocument<yorvel::EZAG24Payment>(std::nullopt);
    orphan->setPayInstructionKey(7);
    EXPECT_EQ(
        serialization.convert(inactive, {std::shared_ptr<yorvel::BKRecord>(std::move(orphan))}),
        nullptr);
}

// A recipient's class fixes the kind of template, and for some classes the currency, the BIC or
// the beneficiary flag refines it. Unlike payments, recipients belong to no document here and need
// no debit account.
TEST_F(FormerConversions, RecipientsBecomeTemplates)
{
    using yorvel::BankInternationalRecipient;
    const OldToNewTemplateSerialization serialization(context, &fixture.masterData());
    // Read from a new template instead of being written as numbers. The last recipient below has
    // no type of its own, and its template has to keep whatever the model starts with.
    const qint32 defaultType = PaymentTemplate::insertNew(context)->rawType();
    const qint32 defaultViewType = PaymentTemplate::insertNew(context)->rawViewType();

    yorvel::ESRRecipient orange;
    orange.setRecipientAccountId(std::make_shared<yorvel::PostAccountId>(u"01-162-8"_s));
    orange.setRecipientAddress(oldAddress(u"Werk"_s));
    // Set from the start but without the flag, so the first conversion must ignore it and use
    // "Werk" as the creditor.
    orange.setBeneficiaryAddress(oldAddress(u"Beatrice"_s));
    orange.setOcrReference(u"000000723"_s);
    orange.setTitle(u"Strom"_s);
    orange.setAccountingText(u"Strom %Y"_s);
    const PaymentTemplate *withoutBeneficiary = serialization.convert(orange);
    EXPECT_EQ(withoutBeneficiary->title(), u"Strom"_s);
    EXPECT_EQ(withoutBeneficiary->accountingText(), u"Strom ${YEAR}"_s);
    EXPECT_EQ(withoutBeneficiary->ocrReferenceNumber(), u"000000723"_s);
    EXPECT_EQ(withoutBeneficiary->creditorAccountID(), u"01-162-8"_s);
    EXPECT_EQ(withoutBeneficiary->creditorAgentAccountID(), std::nullopt);
    EXPECT_EQ(withoutBeneficiary->creditorAddress()->name(), u"Werk"_s);
    EXPECT_EQ(withoutBeneficiary->rawType(), 1);
    EXPECT_EQ(withoutBeneficiary->rawViewType(), 0);
    // The flag alone moves the roles: Beatrice becomes the creditor, and the postal account and
    // "Werk" go to the agent. The creditor's own account is then absent, since the slip names only
    // that of the bank.
    orange.setHasBeneficiary(true);
    const PaymentTemplate *withBeneficiary = serialization.convert(orange);
    EXPECT_EQ(withBeneficiary->creditorAccountID(), std::nullopt);
    EXPECT_EQ(withBeneficiary->creditorAgentAccountID(), u"01-162-8"_s);
    EXPECT_EQ(withBeneficiary->creditorAddress()->name(), u"Beatrice"_s);
    EXPECT_EQ(withBeneficiary->creditorAgentAddress()->name(), u"Werk"_s);

    // CHF and EUR give type 3 in either letter case. Any other currency gives type 4, and so does
    // a missing one.
    for (const auto &[currency, type] : QList<std::pair<std::optional<QString>, qint32>>{
             {u"EUR"_s, 3}, {u"chf"_s, 3}, {u"USD"_s, 4}, {std::nullopt, 4}}) {
        yorvel::ClearingRecipient clearing;
        clearing.setCurrency(currency);
        clearing.setRecipientClearingId(yorvel::ClearingId(u"8390"_s));
        clearing.setBeneficiaryAccountId(
            std::make_shared<yorvel::IBAN>(u"DE89 3704 0044 0532 0130 00"_s));
        const PaymentTemplate *converted = serialization.convert(clearing);
        EXPECT_EQ(converted->rawType(), type);
        EXPECT_EQ(converted->rawViewType(), 2);
        EXPECT_EQ(converted->creditorAccountID(), germanIBAN);
    }

    // Account and currency are the same in both rounds, so the BIC flag alone decides between type
    // 5 and type 6. The bank's code is kept as the agent's number either way.
    for (const auto &[bic, type] : QList<std::pair<bool, qint32>>{{true, 5}, {false, 6}}) {
        BankInternationalRecipient international;
        international.setCurrency(u"EUR"_s);
        international.setIsBIC(bic);
        international.setRecipientClearingString(u"DEUTDEFF"_s);
        international.setBeneficiaryAccountId(
            std::make_shared<yorvel::IBAN>(u"DE89 3704 0044 0532 0130 00"_s));
        const PaymentTemplate *converted = serialization.convert(international);
        EXPECT_EQ(converted->rawType(), type) << bic;
        EXPECT_EQ(converted->rawViewType(), 3);
        EXPECT_EQ(converted->creditorAccountID(), germanIBAN);
        EXPECT_EQ(converted->creditorAgentID(), u"DEUTDEFF"_s);
        EXPECT_EQ(converted->isCreditorAgentBIC(), bic);
    }

    yorvel::EZAG34Recipient cheque;
    EXPECT_EQ(serialization.convert(cheque)->rawType(), 8);
    EXPECT_EQ(serialization.convert(cheque)->rawViewType(), 4);

    yorvel::ESRecipient red;
    red.setRecipientAccountId(std::make_shared<yorvel::PostAccountId>(u"01-162-8"_s));
    EXPECT_EQ(serialization.convert(red)->rawType(), 21);
    EXPECT_EQ(serialization.convert(red)->creditorAccountID(), u"01-162-8"_s);
    // The same recipient is used again with a beneficiary, which changes type 21 to 22. The postal
    // account moves from the creditor to the agent, and the IBAN takes its place.
    red.setHasBeneficiary(true);
    red.setBeneficiaryAccountId(std::make_shared<yorvel::SwissIBAN>(swissIBAN));
    const PaymentTemplate *redWithBeneficiary = serialization.convert(red);
    EXPECT_EQ(redWithBeneficiary->rawType(), 22);
    EXPECT_EQ(redWithBeneficiary->rawViewType(), 1);
    EXPECT_EQ(redWithBeneficiary->creditorAccountID(), swissIBAN);
    EXPECT_EQ(redWithBeneficiary->creditorAgentAccountID(), u"01-162-8"_s);
    // Unlike a payment, a template gets no clearing number from its IBAN.
    EXPECT_EQ(redWithBeneficiary->creditorAgentID().value_or(QString()), QString());

    // This class belongs to none of the known kinds. It is still converted, and the template keeps
    // the default type and view type read at the top.
    yorvel::CashRecipient cash;
    const PaymentTemplate *outside = serialization.convert(cash);
    EXPECT_EQ(outside->rawType(), defaultType);
    EXPECT_EQ(outside->rawViewType(), defaultViewType);
}

} // namespace
} // namespace tarnwick::test

namespace tarnwick::test {
namespace {

// Starts from a payment that passes all checks and then takes away one thing at a time, so each
// failure can be put down to that one gap.
TEST_F(FormerPayments, DoneWhenTheChecksPassWhateverTheDate)
{
    const OldToNewPaymentSerialization serialization(context);
    // Makes a complete orange slip, with amount, account and reference number, for the debit
    // account with the given key.
    auto orange = [this](std::optional<std::int64_t> accountKey) {
        auto old = inDocument<yorvel::EZAG28Payment>(accountKey);
        old->setAmount(platform::Decimal::fromString(u"120.50"_s).value());
        old->setRecipientAccountId(std::make_shared<yorvel::PostAccountId>(u"01-162-8"_s));
        old->setReferenceNumber(yorvel::ReferenceNumber(
            u"210000000003139471430009017"_s, yorvel::ReferenceNumber::ShortAccountId::No));
        // A Saturday long past: neither the date nor the weekend keeps a payment from done.
        old->setDueDate(QDateTime(QDate(2020, 1, 4), QTime(12, 0), QTimeZone::utc()));
        return old;
    };
    // The complete payment must be done; without this result the two failures below would prove
    // nothing.
    EXPECT_TRUE(serialization.convert(*orange(1))->isDone());

    yorvel::DebitAccount other;
    other.setKey(2);
    other.setAccountId(std::make_shared<yorvel::PostAccountId>(u"80-2-5"_s));
    ASSERT_TRUE(document.debitAccountsTable().add(other));
    // The only difference is the debit account, which exists in the document but not in the new
    // store. The payment is kept without it and is not done.
    const Payment *unmatched = serialization.convert(*orange(2));
    EXPECT_EQ(unmatched->debitAccount(), nullptr);
    EXPECT_FALSE(unmatched->isDone());

    auto withoutAmount = orange(1);
    withoutAmount->setAmount(std::nullopt);
    EXPECT_FALSE(serialization.convert(*withoutAmount)->isDone());
}

// The recipient has an account, an address, a currency and an amount, which is enough for a valid
// template; a reference number is not required of it.
TEST_F(FormerConversions, TemplatesAreValidWhenTheChecksPass)
{
    const OldToNewTemplateSerialization serialization(context, &fixture.masterData());
    yorvel::ESRRecipient orange;
    orange.setRecipientAccountId(std::make_shared<yorvel::PostAccountId>(u"01-162-8"_s));
    orange.setRecipientAddress(oldAddress(u"Werk"_s));
    orange.setCurrency(u"CHF"_s);
    orange.setAmount(platform::Decimal::fromString(u"10"_s).value());
    EXPECT_TRUE(serialization.convert(orange)->isValid());
    // Without its account the template is imported all the same, marked invalid.
    orange.setRecipientAccountId(nullptr);
    const PaymentTemplate *withoutAccount = serialization.convert(orange);
    EXPECT_FALSE(withoutAccount->isValid());
    // The type follows from the recipient's class, so it is set even though the account is
    // missing.
    EXPECT_EQ(withoutAccount->rawType(), 1);
}

} // namespace
} // namespace tarnwick::test
