#include <support/rules/paymentrulesfixture.h>

#include <rules/debitaccountibanvalidator.h>
#include <rules/paymentviewmodel.h>
#include <model/basepayment.h>
#include <model/storedcodes.h>
#include <model/paymentsgroup.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <rules/ibanformatsprovider.h>
#include <rules/masterdatacontext.h>
#include <rules/paymentchecklookups.h>
#include <rules/paymentvalidator.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace tarnwick {

// Lets failed expectations name the cases rather than print their numbers.
void PrintTo(PaymentValidator::Error error, std::ostream *stream)
{
    *stream << "Error(" << qint32(error) << ')';
}

namespace {

using Error = PaymentValidator::Error;
using Errors = PaymentValidator::Errors;
using Value = PaymentViewModel::Value;
using test::fillAddress;
using test::PaymentRulesFixture;

// The result of the parse is dereferenced without a test, so callers must pass a literal that is a
// well-formed decimal number.
platform::Decimal amount(const char *text)
{
    return *platform::Decimal::fromString(QString::fromLatin1(text));
}

// A payment without a stored object reports emptyDate even when the model has been given a date,
// as the cases in DatesOfNewAndStoredPayments show. Most tests use such new payments, so leaving
// the case in would add it to their expected sets. The copy is changed, not the set that the
// validator hands out.
Errors allButEmptyDate()
{
    Errors checks = PaymentValidator::allChecks();
    checks.erase(Error::emptyDate);
    return checks;
}

TEST(PaymentValidator, AllChecksAreEveryCaseInTheirOrder)
{
    const Errors all = PaymentValidator::allChecks();
    // The size is asserted, not merely expected, because the next two lines dereference the first
    // and last element, which an empty set does not have. The set is ordered, so first and last
    // follow the order of the cases themselves. A case added to the validator changes these
    // counts: 28 in all, and 26 once the two date cases below are left out.
    ASSERT_EQ(all.size(), 28u);
    EXPECT_EQ(*all.begin(), Error::dateInPast);
    EXPECT_EQ(*all.rbegin(), Error::bankCountry);
    EXPECT_EQ(PaymentValidator::storedChecks().size(), 26u);
    EXPECT_FALSE(PaymentValidator::storedChecks().contains(Error::dateInPast));
    EXPECT_FALSE(PaymentValidator::storedChecks().contains(Error::weekendDate));
}

// What a Swiss bank refuses is refused at entry, on the field that holds it.
TEST(PaymentValidator, RefusesWhatTheBanksRefuse)
{
    PaymentRulesFixture fixture;
    // Each row changes one thing in a payment that would pass, so the expected set names the
    // effect of that change alone. The amount 0.004 gives only amountDecimals: it is above zero
    // and is not rounded down to an amount that is too small. The 28-digit reference is the valid
    // 27-digit one with a zero in front, which leaves its check digit right, so it is the length
    // that is refused.
    const struct {
        const char *what;
        PaymentViewType type;
        std::function<void(PaymentViewModel &)> change;
        Errors expected;
    } cases[] = {
        {"three decimals",
         PaymentViewType::national,
         [](PaymentViewModel &m) { m.setAmount(amount("10.005")); },
         {Error::amountDecimals}},
        {"a fraction of a cent",
         PaymentViewType::national,
         [](PaymentViewModel &m) { m.setAmount(amount("0.004")); },
         {Error::amountDecimals}},
        {"no currency in circulation",
         PaymentViewType::national,
         [](PaymentViewModel &m) { m.setCurrencyCode(u"XXX"_s); },
         {Error::currencyNotAccepted}},
        {"QR bill in USD",
         PaymentViewType::qr,
         [](PaymentViewModel &m) { m.setCurrencyCode(u"USD"_s); },
         {Error::currencyNotAccepted}},
        {"lowercase BIC",
         PaymentViewType::international,
         [](PaymentViewModel &m) { m.setCreditorAgentID(u"cobadeffxxx"_s); },
         {Error::bic}},
        {"BIC with signs",
         PaymentViewType::international,
         [](PaymentViewModel &m) { m.setCreditorAgentID(u"COBA-EFF"_s); },
         {Error::bic}},
        {"international IBAN failing its check",
         PaymentViewType::international,
         [](PaymentViewModel &m) { m.setFirstNumber(u"DE88370400440532013000"_s); },
         {Error::firstNumberInvalid}},
        {"28-digit ISR reference",
         PaymentViewType::orange,
         [](PaymentViewModel &m) { m.setReferenceNumber(u"0210000000003139471430009017"_s); },
         {Error::referenceNumber}},
        {"QR-IBAN without reference",
         PaymentViewType::qr,
         [](PaymentViewModel &m) {
             // The complete QR payment holds an ordinary IBAN and a creditor reference, so both
             // fields have to change here; with the IBAN alone this would be the next row. The
             // five digits after CH44 are 31999, inside the range 30000 to 31999 that marks a
             // QR-IBAN.
             m.setFirstNumber(u"CH4431999123000889012"_s);
             m.setReferenceNumber(QString());
         },
         {Error::referenceTypeMismatch}},
        {"QR-IBAN with creditor reference",
         PaymentViewType::qr,
         [](PaymentViewModel &m) { m.setFirstNumber(u"CH4431999123000889012"_s); },
         {Error::referenceTypeMismatch}},
        {"QR reference to an ordinary IBAN",
         PaymentViewType::qr,
         [](PaymentViewModel &m) { m.setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s); },
         {Error::referenceTypeMismatch}},
        {"creditor reference with wrong check digits",
         PaymentViewType::qr,
         [](PaymentViewModel &m) { m.setReferenceNumber(u"RF19539007547034"_s); },
         {Error::referenceNumber}},
        {"creditor name of blanks",
         PaymentViewType::national,
         [](PaymentViewModel &m) { m.firstAddress()->setName(u"   "_s); },
         {Error::firstAddressName}},
        {"creditor name of emoji only",
         PaymentViewType::qr,
         [](PaymentViewModel &m) { m.firstAddress()->setName(u"\U0001F600\U0001F680"_s); },
         {Error::firstAddressName}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentViewModel model;
        // Filling comes before the change, because filling afterwards could overwrite the field
        // under test.
        test::makeComplete(model, c.type, fixture.account());
        c.change(model);
        EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate()), c.expected);
    }
}

// What the banks take passes: a QR-IBAN with its QR reference, an ordinary IBAN without any,
// a name in another script (written in Latin letters), an 8-character BIC.
TEST(PaymentValidator, AcceptsWhatTheBanksTake)
{
    PaymentRulesFixture fixture;
    const struct {
        const char *what;
        PaymentViewType type;
        std::function<void(PaymentViewModel &)> change;
    } cases[] = {
        {"QR-IBAN with QR reference", PaymentViewType::qr,
         [](PaymentViewModel &m) {
             // Both fields must change together: either one alone is a referenceTypeMismatch, as
             // the table of refusals shows. The blanks in both numbers are those of the printed
             // form and are accepted as typed.
             m.setFirstNumber(u"CH44 3199 9123 0008 8901 2"_s);
             m.setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s);
         }},
        {"IBAN without reference", PaymentViewType::qr,
         [](PaymentViewModel &m) { m.setReferenceNumber(QString()); }},
        {"creditor reference typed in lower case", PaymentViewType::qr,
         [](PaymentViewModel &m) { m.setReferenceNumber(u"rf18 5390 0754 7034"_s); }},
        {"Cyrillic name", PaymentViewType::national,
         [](PaymentViewModel &m) { m.firstAddress()->setName(u"Иван Петров"_s); }},
        {"8-character BIC", PaymentViewType::international,
         [](PaymentViewModel &m) { m.setCreditorAgentID(u"COBADEFF"_s); }},
        {"EUR QR bill", PaymentViewType::qr,
         [](PaymentViewModel &m) { m.setCurrencyCode(u"EUR"_s); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentViewModel model;
        test::makeComplete(model, c.type, fixture.account());
        c.change(model);
        EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate()), Errors());
    }
}

// The other tables rest on this test. They start from the same filled models and blame an error on
// their one change, which holds only while the unchanged model of that type has no error.
TEST(PaymentValidator, CompletePaymentsOfEveryTypePass)
{
    PaymentRulesFixture fixture;
    for (const PaymentViewType type : {PaymentViewType::orange, PaymentViewType::red,
                                       PaymentViewType::national, PaymentViewType::international,
                                       PaymentViewType::internationalCash, PaymentViewType::qr}) {
        SCOPED_TRACE(qint32(type));
        PaymentViewModel model;
        test::makeComplete(model, type, fixture.account());
        EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate()), Errors());
    }
}

TEST(PaymentValidator, AmountsAboveZeroUpToAHundredMillion)
{
    PaymentRulesFixture fixture;
    // Both bounds are tested one cent apart: zero is refused and 0.01 passes, 100000000.00 passes
    // and 100000000.01 is refused. A negative amount shares its case with zero.
    const struct {
        const char *amount;
        Errors expected;
    } cases[] = {
        {"0.00", {Error::littleAmount}},
        {"-5", {Error::littleAmount}},
        {"0.01", {}},
        {"100000000.00", {}},
        {"100000000.01", {Error::bigAmount}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        PaymentViewModel model;
        test::makeComplete(model, PaymentViewType::qr, fixture.account());
        model.setAmount(amount(c.amount));
        EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate()), c.expected);
    }
}

// The fixture's today is 11 June, which makes the 10th yesterday and the 14th a Saturday still to
// come. Past dates are judged by the day and not by the hour, so a stored payment dated today at
// midnight is not in the past.
TEST(PaymentValidator, DatesOfNewAndStoredPayments)
{
    PaymentRulesFixture fixture;
    const Errors dateChecks = {Error::dateInPast, Error::weekendDate, Error::emptyDate};
    const QDateTime yesterday = PaymentRulesFixture::june(10);
    const QDateTime saturday = PaymentRulesFixture::june(14);
    auto *group = fixture.document().insert<PaymentsGroup>(u"PaymentsGroup"_s);
    ASSERT_TRUE(group);

    // The ways a payment can exist before it is checked. Membership in an order or in the archive
    // lifts the check for past dates but not the one for weekends: the past Sunday in an order
    // gives weekendDate alone, where a plain stored payment of yesterday gives dateInPast.
    enum class Stored { none, plain, inOrder, archived, undated };
    const struct {
        const char *name;
        Stored stored;
        QDateTime date;
        Errors expected;
    } cases[] = {
        {"new, a few hours ago",
         Stored::none,
         PaymentRulesFixture::june(11, 9),
         {Error::emptyDate}},
        {"new, tomorrow", Stored::none, PaymentRulesFixture::june(12), {Error::emptyDate}},
        {"stored, a few hours ago", Stored::plain, PaymentRulesFixture::june(11, 0), {}},
        {"stored, yesterday", Stored::plain, yesterday, {Error::dateInPast}},
        {"stored, last year", Stored::plain, yesterday.addYears(-1), {Error::dateInPast}},
        {"in an order, yesterday", Stored::inOrder, yesterday, {}},
        {"archived, yesterday", Stored::archived, yesterday, {}},
        {"stored, Saturday", Stored::plain, saturday, {Error::weekendDate}},
        {"archived, Saturday", Stored::archived, saturday, {Error::weekendDate}},
        {"in an order, a past Sunday",
         Stored::inOrder,
         PaymentRulesFixture::june(8),
         {Error::weekendDate}},
        {"stored without date", Stored::undated, PaymentRulesFixture::june(12), {Error::emptyDate}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Payment *payment = nullptr;
        if (c.stored != Stored::none) {
            // The undated payment gets no date in the store, while its model is given 12 June
            // further down. It still reports emptyDate, so that case follows the stored object and
            // not the date set on the model. New payments, which have no object, report it for the
            // same reason.
            payment =
                fixture.payment(c.stored == Stored::undated ? std::nullopt : std::optional(c.date));
            // Read on the object as it is now, saved or not.
            payment->setInArchive(c.stored == Stored::archived);
            payment->setPaymentGroup(c.stored == Stored::inOrder ? group : nullptr);
        }
        // For a new payment the pointer is null here, and the model then stands for a payment not
        // yet stored.
        PaymentViewModel model(Value::forPayment(payment), fixture.document());
        model.setExecutionDate(c.date);
        EXPECT_EQ(PaymentValidator::validate(model, dateChecks), c.expected);

        // The same model is checked again without emptyDate, to show that leaving one case out
        // removes that case and changes nothing else. The undated payment, for example, goes from
        // one error to none.
        Errors withoutEmptyDate = dateChecks;
        withoutEmptyDate.erase(Error::emptyDate);
        Errors expected = c.expected;
        expected.erase(Error::emptyDate);
        EXPECT_EQ(PaymentValidator::validate(model, withoutEmptyDate), expected);
    }
}

TEST(PaymentValidator, TemplatesHaveNoDateAmountCurrencyOrDebitAccount)
{
    PaymentRulesFixture fixture;
    PaymentViewModel model(Value::forTemplate(), fixture.document());
    model.setType(PaymentViewType::qr);
    model.setFirstNumber(u"CH9300762011623852957"_s);
    fillAddress(model.firstAddress(), u"Muster AG"_s, u"8000"_s, u"Zürich"_s);
    model.setAmount(platform::Decimal());
    model.setCurrencyCode({});
    model.setDebitAccount(nullptr);
    // 1 June lies before the fixture's today and is a Sunday, one week before the Sunday of the
    // 8th. With all checks asked for, a template must report neither fault, nor the missing
    // amount, currency and debit account above.
    model.setExecutionDate(PaymentRulesFixture::june(1));
    EXPECT_EQ(PaymentValidator::validate(model, PaymentValidator::allChecks()), Errors());
}

TEST(PaymentValidator, OrangeReferenceIsOptionalOnlyForTemplates)
{
    PaymentRulesFixture fixture;
    const Errors reference = {Error::referenceNumber};
    // An empty reference and a malformed one. The template is excused only from having a
    // reference: one that is filled in must be right there too, while a payment is refused in both
    // cases.
    for (const QString &text : {u""_s, u"21000000000313947143000901"_s}) {
        SCOPED_TRACE(text.toStdString());
        PaymentViewModel templateModel(Value::forTemplate(), fixture.document());
        templateModel.setType(PaymentViewType::orange);
        templateModel.setReferenceNumber(text);
        PaymentViewModel payment;
        payment.setType(PaymentViewType::orange);
        payment.setReferenceNumber(text);
        EXPECT_EQ(PaymentValidator::validate(templateModel, reference),
                  text.isEmpty() ? Errors() : reference);
        EXPECT_EQ(PaymentValidator::validate(payment, reference), reference);
    }
}

TEST(PaymentValidator, SlipAccountsByType)
{
    PaymentRulesFixture fixture;
    const Errors accountChecks = {Error::currencyInvalid, Error::firstNumberInvalid,
                                  Error::firstNumberNotPost, Error::firstNumberEmpty};
    // On an orange slip the prefix of the account decides the currency, 01 for CHF and 03 for EUR,
    // and upper or lower case makes no difference; the red slip accepts 01 with EUR. On a red
    // slip, 12345 does not have the form of a postal account and is firstNumberNotPost, whereas
    // 01-162-9 has the form but the wrong check digit, 8 being right, and is firstNumberInvalid.
    // The international form takes a free account number such as "anything".
    const struct {
        PaymentViewType type;
        QString number;
        QString currency;
        Errors expected;
    } cases[] = {
        {PaymentViewType::orange, u"01-162-8"_s, u"CHF"_s, {}},
        {PaymentViewType::orange, u"01-162-8"_s, u"chf"_s, {}},
        {PaymentViewType::orange, u"01-162-8"_s, u"eur"_s, {Error::currencyInvalid}},
        {PaymentViewType::orange, u"01-162-8"_s, u"EUR"_s, {Error::currencyInvalid}},
        {PaymentViewType::orange, u"03-123-9"_s, u"EUR"_s, {}},
        {PaymentViewType::orange, u"03-123-9"_s, u"CHF"_s, {Error::currencyInvalid}},
        {PaymentViewType::orange, u"01-162-9"_s, u"CHF"_s, {Error::firstNumberInvalid}},
        {PaymentViewType::orange, u"30-1-2"_s, u"CHF"_s, {Error::firstNumberInvalid}},
        {PaymentViewType::red, u"12345"_s, u"CHF"_s, {Error::firstNumberNotPost}},
        {PaymentViewType::red, u"01-162-9"_s, u"CHF"_s, {Error::firstNumberInvalid}},
        {PaymentViewType::red, u"01-162-8"_s, u"EUR"_s, {}},
        {PaymentViewType::national, u"CH9300762011623852957"_s, u"CHF"_s, {}},
        {PaymentViewType::national,
         u"CH9400762011623852957"_s,
         u"CHF"_s,
         {Error::firstNumberInvalid}},
        {PaymentViewType::qr, u"DE89370400440532013000"_s, u"EUR"_s, {Error::firstNumberInvalid}},
        {PaymentViewType::international, u""_s, u"EUR"_s, {Error::firstNumberEmpty}},
        {PaymentViewType::international, u"anything"_s, u"EUR"_s, {}},
        {PaymentViewType::internationalCash, u""_s, u"USD"_s, {Error::firstNumberEmpty}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number.toStdString() + ' ' + c.currency.toStdString());
        PaymentViewModel model;
        model.setType(c.type);
        model.setFirstNumber(c.number);
        model.setCurrencyCode(c.currency);
        EXPECT_EQ(PaymentValidator::validate(model, accountChecks), c.expected);
        // The check of a single field must agree with the full validation. It returns one case at
        // most, so a row of this table cannot expect two errors.
        const auto single = PaymentValidator::checkFirstNumber(c.type, c.number, c.currency);
        EXPECT_EQ(single ? Errors{*single} : Errors(), c.expected);
    }
}

TEST(PaymentValidator, RedSlipFinalBeneficiary)
{
    PaymentRulesFixture fixture;
    // Only cases of the second party are asked for. The models below are filled in no further than
    // the row says, and the faults of their payee would otherwise appear in each result.
    const Errors secondParty = {Error::secondNumberEmpty, Error::secondNumberInvalid,
                                Error::secondAddressName, Error::secondAddressCity,
                                Error::secondAddressZIP};
    // The beneficiary is optional as a whole but not in part: as soon as its address or number has
    // any content, the rest becomes required. A street alone therefore asks for number, name, town
    // and postal code. A number that is present but refused gives secondNumberInvalid in place of
    // secondNumberEmpty, and the address is still asked for.
    const struct {
        const char *name;
        QString street;
        QString number;
        Errors expected;
    } cases[] = {
        {"no beneficiary", {}, {}, {}},
        {"a street only",
         u"Hauptstrasse"_s,
         {},
         {Error::secondNumberEmpty, Error::secondAddressName, Error::secondAddressCity,
          Error::secondAddressZIP}},
        {"an IBAN only",
         {},
         u"CH9300762011623852957"_s,
         {Error::secondAddressName, Error::secondAddressCity, Error::secondAddressZIP}},
        {"an IBAN of a bank the master data lacks",
         {},
         u"CH5204835012345671000"_s,
         {Error::secondNumberInvalid, Error::secondAddressName, Error::secondAddressCity,
          Error::secondAddressZIP}},
        {"a German IBAN",
         {},
         u"DE89370400440532013000"_s,
         {Error::secondNumberInvalid, Error::secondAddressName, Error::secondAddressCity,
          Error::secondAddressZIP}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PaymentViewModel model;
        model.setType(PaymentViewType::red);
        model.secondAddress()->setStreet(c.street);
        model.setSecondNumber(c.number);
        EXPECT_EQ(PaymentValidator::validate(model, secondParty), c.expected);
    }

    // The payee of the slip is always checked.
    PaymentViewModel model;
    // Nothing but the type is set, so the three missing parts of the payee's address must be
    // reported although no beneficiary was begun.
    model.setType(PaymentViewType::red);
    EXPECT_EQ(PaymentValidator::validate(model, {Error::firstAddressName, Error::firstAddressCity,
                                                 Error::firstAddressZIP}),
              Errors({Error::firstAddressName, Error::firstAddressCity, Error::firstAddressZIP}));
}

/// Answers from a thread of its own, while the caller may already be waiting.
class LateIBANValidator final : public DebitAccountIBANValidator {
public:
    // Without a failure the validator accepts each number. Inside this class Error means the type
    // of the base class, because the base is searched before the namespace; the alias for the
    // payment validator's cases is hidden.
    explicit LateIBANValidator(std::optional<Error> failure)
        : m_failure(std::move(failure))
    {}
    // Destroying a thread that is still joinable ends the program, so each is joined first. The
    // threads also read m_failure through this, and joining in the destructor's body makes them
    // finish while the members still exist.
    ~LateIBANValidator() override
    {
        for (std::thread &thread : m_threads)
            thread.join();
    }

    // Returns as soon as the thread is started, so the answer may come before or after the caller
    // begins to wait; the completion is moved into the thread to outlive this call. The list of
    // threads has no lock, so calls on one object must not overlap.
    void validate(const QString &, CheckFormat, Completion completion) const override
    {
        // Counted on the caller's thread before the answer can be given, so the count is settled
        // when a validation has returned.
        ++calls;
        m_threads.emplace_back([this, completion = std::move(completion)] {
            if (m_failure)
                completion(platform::Unexpected(*m_failure));
            else
                completion(Bank{u"Bank"_s, false});
        });
    }

    mutable std::atomic<int> calls = 0;

private:
    std::optional<Error> m_failure;
    // Mutable because the overridden function is const yet has to keep its threads for the
    // destructor.
    mutable std::vector<std::thread> m_threads;
};

TEST(PaymentValidator, AnyFailureOfTheBeneficiaryCheckFailsAndTheWaitEnds)
{
    PaymentRulesFixture fixture;
    PaymentViewModel model;
    test::makeComplete(model, PaymentViewType::red, fixture.account());
    const Errors checks = allButEmptyDate();

    const LateIBANValidator accepting(std::nullopt);
    EXPECT_EQ(PaymentValidator::validate(model, checks, accepting), Errors());
    using Code = DebitAccountIBANValidator::Error::Code;
    // The reason for the refusal does not reach the user's error: all three codes end as
    // secondNumberInvalid. The count shows that one validation asks for the number once.
    for (const Code code : {Code::formatterError, Code::notSwiss, Code::invalid}) {
        const LateIBANValidator refusing(DebitAccountIBANValidator::Error{code, {}});
        EXPECT_EQ(PaymentValidator::validate(model, checks, refusing),
                  Errors{Error::secondNumberInvalid});
        EXPECT_EQ(refusing.calls, 1);
    }

    // The check runs even when its case is not asked for, and answers nothing then.
    const LateIBANValidator refusing(DebitAccountIBANValidator::Error{Code::invalid, {}});
    EXPECT_EQ(PaymentValidator::validate(model, {Error::bic}, refusing), Errors());
    EXPECT_EQ(refusing.calls, 1);
}

// A bank master that hangs: the check waits no longer than its limit, which a slow machine
// may lengthen, and then counts the number as not accepted.
TEST(PaymentValidator, ABankLookUpWithoutAnswerFailsAtTheLimit)
{
    class HangingIBANValidator final : public DebitAccountIBANValidator {
    public:
        // Returns without calling the completion at all, so the caller can get on only through its
        // own time limit.
        void validate(const QString &, CheckFormat, Completion) const override {}
    };
    PaymentRulesFixture fixture;
    PaymentViewModel model;
    test::makeComplete(model, PaymentViewType::red, fixture.account());
    HangingIBANValidator hanging;
    EXPECT_EQ(hanging.answerLimit(), std::chrono::minutes(1));
    // The default of one minute is checked first and then cut to a millisecond, or the test would
    // really wait that minute. The missing answer must count as a refusal and not as a pass.
    hanging.setAnswerLimit(std::chrono::milliseconds(1));
    EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate(), hanging),
              Errors{Error::secondNumberInvalid});
}

class CountingFormats final : public IBANFormatsProvider {
public:
    std::optional<QString> format(const QString &countryCode) const override
    {
        ++calls;
        // Only Switzerland has a format here. Upper and lower case get the same answer, so the
        // results cannot tell whether a second spelling was asked again; the counter can.
        return countryCode.toUpper() == u"CH"_s ? std::optional(u"CH2!n5!n12!c"_s) : std::nullopt;
    }
    mutable std::atomic<int> calls = 0;
};

// An order run asks each country's format and each bank once; a new run asks again, so that an
// update of the master data between two runs is seen.
TEST(PaymentCheckLookups, AskTheMasterDataOncePerRun)
{
    PaymentRulesFixture fixture;
    // Shared with the lookups, so the test can still read the counter while they use the provider.
    auto formats = std::make_shared<CountingFormats>();
    {
        const PaymentCheckLookups lookups(formats);
        EXPECT_EQ(lookups.ibanFormats()->format(u"ch"_s), u"CH2!n5!n12!c"_s);
        EXPECT_EQ(lookups.ibanFormats()->format(u"CH"_s), u"CH2!n5!n12!c"_s);
        EXPECT_EQ(lookups.ibanFormats()->format(u"MC"_s), std::nullopt);
        EXPECT_EQ(lookups.ibanFormats()->format(u"mc"_s), std::nullopt);
        // Four questions, two calls: "ch" and "CH" count as one country, as do "MC" and "mc". A
        // cache keyed by the exact spelling would reach four. The missing format of MC is
        // remembered too, otherwise the lower-case question would have raised the count to three.
        EXPECT_EQ(formats->calls, 2);

        PaymentViewModel model;
        test::makeComplete(model, PaymentViewType::red, fixture.account());
        const Errors checks = allButEmptyDate();
        // This validation has to come before the banks are deleted, as it is what puts the bank's
        // answer into the lookups. Repeated after the deletion with the same lookups, it must
        // still pass.
        EXPECT_EQ(
            PaymentValidator::validate(model, checks, lookups.bankCheck(), lookups.ibanFormats()),
            Errors());
        // The bank leaves the master data: this run keeps the answer it has, the next one not.
        platform::FetchRequest request;
        request.entityName = u"BankRecord"_s;
        const auto banks = fixture.masterData().fetch(request);
        ASSERT_TRUE(banks.has_value());
        for (platform::ManagedObject *bank : *banks)
            fixture.masterData().deleteObject(bank);
        ASSERT_TRUE(fixture.masterData().save().has_value());
        EXPECT_EQ(
            PaymentValidator::validate(model, checks, lookups.bankCheck(), lookups.ibanFormats()),
            Errors());
        // Fresh lookups over the same format provider: the format of the IBAN is still known, so
        // the refusal comes from the bank that is gone.
        const PaymentCheckLookups next(formats);
        EXPECT_EQ(PaymentValidator::validate(model, checks, next.bankCheck(), next.ibanFormats()),
                  Errors{Error::secondNumberInvalid});
    }
}

TEST(PaymentValidator, BeneficiaryIBANFailsWithoutMasterData)
{
    PaymentRulesFixture fixture;
    PaymentViewModel model;
    test::makeComplete(model, PaymentViewType::red, fixture.account());
    // Taken away only after the model is filled. With no master data to ask, the bank cannot be
    // confirmed and the number is refused rather than let through. The test looks for this one
    // case, the only one it asks for.
    setMasterDataViewContext(nullptr);
    EXPECT_TRUE(PaymentValidator::validate(model, {Error::secondNumberInvalid})
                    .contains(Error::secondNumberInvalid));
}

TEST(PaymentValidator, BICsAndBankAddressesOfInternationalPayments)
{
    PaymentRulesFixture fixture;
    // Nine UTF-16 units but eight characters as a reader counts them, because the combining
    // diaeresis joins the A. A length test that counts what the reader sees would take it for an
    // 8-character BIC.
    const QString combined = u"DEUTDEFA"_s + QChar(0x0308);
    // Only lengths of 8 and 11 pass; 9 and 10 are refused even when each character is a permitted
    // one. 12345678 has a right length but digits where letters belong, such as the country code.
    const struct {
        QString bic;
        Errors expected;
    } bics[] = {
        {u"DEUTDEFF"_s, {}},
        {u"DEUTDEFF500"_s, {}},
        // The files take capitals and digits in the places the standard gives them.
        {u"12345678"_s, {Error::bic}},
        {combined, {Error::bic}},
        {u"deutdeff"_s, {Error::bic}},
        {u"DEUTDEFF5"_s, {Error::bic}},
        {u"DEUTDEFF50"_s, {Error::bic}},
        {u""_s, {Error::bic}},
    };
    for (const auto &c : bics) {
        SCOPED_TRACE(c.bic.toStdString());
        PaymentViewModel model;
        test::makeComplete(model, PaymentViewType::international, fixture.account());
        // In dollars: out of SEPA the bank must be named.
        model.setCurrencyCode(u"USD"_s);
        model.setCreditorAgentID(c.bic);
        EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate()), c.expected);
    }

    // A bank named by its address needs a name and a town; postal codes are not asked for.
    PaymentViewModel model;
    test::makeComplete(model, PaymentViewType::international, fixture.account());
    model.setCurrencyCode(u"USD"_s);
    model.setIsCreditorAgentIDIsBIC(false);
    model.setCreditorAgentID(u"026009593"_s);
    fillAddress(model.secondAddress(), u"Bank of Example"_s, {}, u"New York"_s);
    model.firstAddress()->setPostalCode({});
    // Named by its address, the bank is named with its country.
    EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate()), Errors{Error::bankCountry});
    model.setCountryCode(u"US"_s);
    EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate()), Errors());
    // A postal code alone does not name the bank: name and town are both reported. The creditor's
    // town is emptied as well, while the postal code emptied earlier still raises no error.
    fillAddress(model.secondAddress(), {}, u"10001"_s, {});
    model.firstAddress()->setCity({});
    EXPECT_EQ(
        PaymentValidator::validate(model, allButEmptyDate()),
        Errors({Error::secondAddressName, Error::secondAddressCity, Error::firstAddressCity}));
}

// A SEPA payment's IBAN names its bank: neither a BIC nor the bank's address is asked for. Out
// of SEPA (another currency, charges not shared) the bank must be named.
TEST(PaymentValidator, SEPAPaymentsNeedNoBICAndNoBankAddress)
{
    PaymentRulesFixture fixture;
    // Builds a new model on each call, so that the changes to one variant do not carry over to the
    // next. Shared charges, no urgency and an empty bank field are set here because the
    // expectations below depend on them.
    const auto sepa = [&] {
        auto model = std::make_unique<PaymentViewModel>();
        test::makeComplete(*model, PaymentViewType::international, fixture.account());
        model->setFee(qint32(ChargeBearer::shar));
        model->setIsUrgent(false);
        model->setCreditorAgentID(QString());
        return model;
    };
    auto byBIC = sepa();
    EXPECT_EQ(PaymentValidator::validate(*byBIC, allButEmptyDate()), Errors());
    // A BIC typed is still checked.
    byBIC->setCreditorAgentID(u"cobadeff"_s);
    EXPECT_EQ(PaymentValidator::validate(*byBIC, allButEmptyDate()), Errors{Error::bic});

    auto byAddress = sepa();
    byAddress->setIsCreditorAgentIDIsBIC(false);
    EXPECT_EQ(PaymentValidator::validate(*byAddress, allButEmptyDate()), Errors());

    auto dollars = sepa();
    // The currency is the only change, and it is enough to leave SEPA. What is then missing
    // depends on how the bank is to be named: the BIC in one mode, its name and town in the other.
    dollars->setCurrencyCode(u"USD"_s);
    EXPECT_EQ(PaymentValidator::validate(*dollars, allButEmptyDate()), Errors{Error::bic});
    dollars->setIsCreditorAgentIDIsBIC(false);
    EXPECT_EQ(PaymentValidator::validate(*dollars, allButEmptyDate()),
              Errors({Error::secondAddressName, Error::secondAddressCity}));
}

// A Swiss or Liechtenstein IBAN names its bank in any currency, as the national form has it;
// another IBAN out of SEPA does not.
TEST(PaymentValidator, ASwissIBANNamesItsBankInTheInternationalForm)
{
    PaymentRulesFixture fixture;
    for (const QString &currency : {u"USD"_s, u"GBP"_s, u"CHF"_s}) {
        for (const bool byBIC : {true, false}) {
            SCOPED_TRACE(currency.toStdString() + (byBIC ? " BIC mode" : " bank mode"));
            PaymentViewModel model;
            test::makeComplete(model, PaymentViewType::international, fixture.account());
            model.setCurrencyCode(currency);
            model.setFirstNumber(u"CH93 0076 2011 6238 5295 7"_s);
            model.setIsCreditorAgentIDIsBIC(byBIC);
            model.setCreditorAgentID(QString());
            EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate()), Errors());
            // The same model gets a British IBAN, and as none of the three currencies is the euro,
            // the bank must now be named. The test asks only for some error, because which one
            // appears depends on the mode: a missing BIC, or a missing name and town.
            model.setFirstNumber(u"GB29NWBK60161331926819"_s);
            EXPECT_FALSE(PaymentValidator::validate(model, allButEmptyDate()).empty());
        }
    }
}

// A bank named by a national clearing code is read in its country's system: an ABA routing
// number has nine digits and a check digit, a sort code six digits.
TEST(PaymentValidator, NationalBankCodesHaveTheFormOfTheirSystem)
{
    PaymentRulesFixture fixture;
    // The check digit of an ABA number makes a weighted sum divisible by ten, with weights 3, 7
    // and 1 repeated. For 026009593 the sum is 15 + 77 + 18 = 110, which fits; for 026009594 it is
    // 111, which does not. 26009593 is one digit short.
    const struct {
        QString country;
        QString code;
        bool fits;
    } cases[] = {
        {u"US"_s, u"026009593"_s, true},
        {u"US"_s, u"026009594"_s, false},
        {u"US"_s, u"26009593"_s, false},
        {u"us"_s, u"02600959A"_s, false},
        {u"GB"_s, u"601613"_s, true},
        {u"GB"_s, u"6016133"_s, false},
        {u"DE"_s, u"37040044"_s, true},
        {u"DE"_s, u"3704004"_s, false},
        // Blanks and dashes as invoices print them are read; a Zengin code has seven digits.
        {u"GB"_s, u"60-16-13"_s, true},
        {u"JP"_s, u"0005-001"_s, true},
        {u"JP"_s, u"0005"_s, false},
        // Where there is no system, any number stands.
        {u"BR"_s, u"0341"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.country + u' ' + c.code).toStdString());
        PaymentViewModel model;
        test::makeComplete(model, PaymentViewType::international, fixture.account());
        model.setCurrencyCode(u"USD"_s);
        model.setIsCreditorAgentIDIsBIC(false);
        model.setCreditorAgentID(c.code);
        model.setCountryCode(c.country);
        // Name and town are given and the currency is outside SEPA, so the bank has to be named
        // and the code is the only thing left that can be wrong.
        fillAddress(model.secondAddress(), u"Bank of Example"_s, {}, u"Town"_s);
        EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate()),
                  c.fits ? Errors() : Errors{Error::clearingNumber});
        // The message must exist exactly when the error does, otherwise the user would see a
        // refusal without its reason or a reason without a refusal.
        EXPECT_EQ(PaymentValidator::clearingCodeMessage(model).has_value(), !c.fits);
    }
}

// A clearing number that does not fit the field of the record it goes into is no clearing
// number the bank can read: cut, it would name another bank.
TEST(PaymentValidator, ClearingNumbersFitTheFieldOfTheirRecord)
{
    PaymentRulesFixture fixture;
    // The limit depends on both the account's format and the creditor's number. In format 2, 22
    // digits are too many for an account that is no IBAN, yet 24 pass with an IBAN; the same 24
    // pass in format 1 even without one.
    const struct {
        const char *what;
        qint32 format;
        const char *account;
        int length;
        bool refused;
    } cases[] = {
        // To an account that is no IBAN, a DTA file writes a TA 830: 21 characters.
        {"DTA, TA 830", 2, "1234567890", 21, false},
        {"DTA, TA 830", 2, "1234567890", 22, true},
        // To an IBAN a TA 836, whose bank field is 70 wide.
        {"DTA, TA 836", 2, "DE89370400440532013000", 24, false},
        // pain.001's member identification holds 35.
        {"pain.001", 1, "1234567890", 24, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ' ' << c.length);
        // Set before the model is filled with this account, so that the payment is checked against
        // the format of its row.
        fixture.account()->setRawFormat(c.format);
        PaymentViewModel model;
        test::makeComplete(model, PaymentViewType::international, fixture.account());
        model.setFirstNumber(QString::fromLatin1(c.account));
        model.setIsCreditorAgentIDIsBIC(false);
        // A country without a clearing system of its own, so that only the length counts.
        fillAddress(model.secondAddress(), u"Banco Exemplo"_s, {}, u"São Paulo"_s);
        model.setCountryCode(u"BR"_s);
        // A run of sevens in the length of the row; the digits themselves do not matter here.
        model.setCreditorAgentID(QString(c.length, u'7'));
        EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate()),
                  c.refused ? Errors({Error::clearingNumber}) : Errors());
    }

    // A red slip keeps the clearing number it was stored with (by an import or an earlier
    // edition); in francs to a postal account a DTA file writes it in the 12 characters of a
    // TA 827 header.
    fixture.account()->setRawFormat(2);
    PaymentViewModel model;
    test::makeComplete(model, PaymentViewType::red, fixture.account());
    // Number and address of the beneficiary are both emptied. If either kept any content, the slip
    // would ask for the rest of the beneficiary and the clearing number would not be the only
    // thing tested.
    model.setSecondNumber({});
    fillAddress(model.secondAddress(), {}, {}, {});
    model.setCreditorAgentID(u"1"_s.repeated(12));
    EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate()), Errors());
    // One character more than the record holds: 12 pass, 13 are refused.
    model.setCreditorAgentID(u"1"_s.repeated(13));
    EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate()),
              Errors({Error::clearingNumber}));
    EXPECT_EQ(PaymentValidator::messageKey(Error::clearingNumber),
              u"create_payments.error.clearing_number"_s);
}

TEST(PaymentValidator, QRReferencesAndAddresses)
{
    PaymentRulesFixture fixture;
    // A QR reference goes with a QR-IBAN, a creditor reference or none with any other IBAN.
    const QString qrIBAN = u"CH44 3199 9123 0008 8901 2"_s;
    // An empty account keeps the ordinary IBAN of the complete payment. The two faulty rows each
    // pair a reference with the kind of IBAN it belongs to, so only referenceNumber is expected
    // and no mismatch of types. In the last one the final check digit is 6 where 7 is right.
    const struct {
        QString reference;
        QString account;
        Errors expected;
    } cases[] = {
        {u""_s, {}, {}},
        {u"RF18 5390 0754 7034"_s, {}, {}},
        {u"rf18539007547034"_s, {}, {}},
        {u"21 00000 00003 13947 14300 09017"_s, qrIBAN, {}},
        {u"RF19539007547034"_s, {}, {Error::referenceNumber}},
        {u"210000000003139471430009016"_s, qrIBAN, {Error::referenceNumber}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference.toStdString());
        PaymentViewModel model;
        test::makeComplete(model, PaymentViewType::qr, fixture.account());
        if (!c.account.isEmpty())
            model.setFirstNumber(c.account);
        model.setReferenceNumber(c.reference);
        // The ultimate debtor is not the validator's business.
        model.secondAddress()->setStreet(u"Somewhere"_s);
        // The street set above would, on a red slip, call for a name, town and postal code as
        // well. On a QR bill it must change nothing.
        EXPECT_EQ(PaymentValidator::validate(model, allButEmptyDate()), c.expected);
    }
}

TEST(PaymentValidator, AddressesByType)
{
    PaymentRulesFixture fixture;
    const Errors first = {Error::firstAddressName, Error::firstAddressCity, Error::firstAddressZIP};
    const Errors second = {Error::secondAddressName, Error::secondAddressCity,
                           Error::secondAddressZIP};
    // The union of both parties' cases is asked for in each row, so a row also shows which party
    // its type leaves alone. An orange slip asks for the payee's address only once the second
    // address has some content.
    Errors both = first;
    both.insert(second.cbegin(), second.cend());
    const struct {
        PaymentViewType type;
        bool secondHasContent;
        Errors expected;
    } cases[] = {
        {PaymentViewType::orange, false, {}},           {PaymentViewType::orange, true, first},
        {PaymentViewType::national, false, both},       {PaymentViewType::qr, true, first},
        {PaymentViewType::internationalCash, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qint32(c.type));
        PaymentViewModel model;
        model.setType(c.type);
        if (c.secondHasContent)
            model.secondAddress()->setBuildingNo(u"1"_s);
        EXPECT_EQ(PaymentValidator::validate(model, both), c.expected);
    }

    // Texts are not trimmed: a blank is content, but a name of blanks is no name to the bank.
    PaymentViewModel blank;
    blank.setType(PaymentViewType::national);
    fillAddress(blank.firstAddress(), u" "_s, u" "_s, u" "_s);
    // Four cases are expected: the three of the second address, which is empty, and the name of
    // the first. Its town and postal code are blanks too but count as filled.
    Errors unnamed = second;
    unnamed.insert(Error::firstAddressName);
    EXPECT_EQ(PaymentValidator::validate(blank, both), unnamed);
}

TEST(PaymentValidator, NeverReportsACaseThatWasNotAsked)
{
    PaymentRulesFixture fixture;
    PaymentViewModel model;
    model.setType(PaymentViewType::red);
    // 7 June is a Saturday before the fixture's today. Together with an account in no postal form,
    // a beneficiary at an unknown bank and an address of only a street, this gives the model many
    // faults at once, so that a check leaking into another's result would show.
    model.setExecutionDate(PaymentRulesFixture::june(7));
    model.setFirstNumber(u"12345"_s);
    model.setSecondNumber(u"CH5204835012345671000"_s);
    model.secondAddress()->setStreet(u"Hauptstrasse"_s);
    const Errors all = PaymentValidator::validate(model, PaymentValidator::allChecks());
    EXPECT_FALSE(all.empty());
    EXPECT_EQ(PaymentValidator::validate(model, {}), Errors());
    for (const Error error : PaymentValidator::allChecks()) {
        SCOPED_TRACE(qint32(error));
        // Asking for one case must give that case exactly when the full run has it, and nothing
        // beside it. A check that relied on another having been asked for would differ from the
        // full run here.
        const Errors found = PaymentValidator::validate(model, {error});
        EXPECT_EQ(found, all.contains(error) ? Errors{error} : Errors());
    }
}

} // namespace
} // namespace tarnwick
