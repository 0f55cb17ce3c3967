#include <support/rules/paymentrulesfixture.h>

#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/debitaccountcodes.h>
#include <model/storedcodes.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/iso20022rules.h>
#include <rules/paymentchecklookups.h>
#include <rules/paymentorderability.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>
#include <rules/sepachecker.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::PaymentRulesFixture;
using Reason = PaymentOrderability::Reason;
using Field = PaymentOrderability::Field;
using Party = PaymentOrderability::Party;

// The execution date as the form judges it: passed, a weekend, a bank holiday of the account's
// bank, or further ahead than the bank allows. The clock stands at Wednesday 11 June 2025.
TEST(PaymentOrderability, TheExecutionDateIsJudgedAsTheFormJudgesIt)
{
    PaymentRulesFixture fixture;
    const struct {
        const char *what;
        QDateTime date;
        std::optional<qint64> allowedDays;
        std::optional<Reason> expected;
    } cases[] = {
        {"today, though its hour is over", PaymentRulesFixture::june(11, 8), std::nullopt,
         std::nullopt},
        {"yesterday", PaymentRulesFixture::june(10), std::nullopt, Reason::dateInPast},
        {"a Saturday", PaymentRulesFixture::june(14), std::nullopt, Reason::weekendDate},
        {"the allowed days exactly", PaymentRulesFixture::june(20), 9, std::nullopt},
        {"a day more than allowed", PaymentRulesFixture::june(20), 8, Reason::beyondAllowedDays},
        // Without a limit of the bank's, a year is the horizon; a bank that allows more is
        // taken at its word.
        {"a year ahead without a limit", PaymentRulesFixture::june(11).addDays(365), std::nullopt,
         std::nullopt},
        {"400 days ahead without a limit", PaymentRulesFixture::june(11).addDays(400), std::nullopt,
         Reason::beyondHorizon},
        {"in 2099", QDateTime(QDate(2099, 6, 3), QTime(0, 0)), std::nullopt, Reason::beyondHorizon},
        {"400 days ahead, the bank allowing 500", PaymentRulesFixture::june(11).addDays(400), 500,
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Payment *payment = fixture.payment(c.date);
        payment->setDebitAccount(fixture.account());
        const auto refusal = PaymentOrderability::judgeExecutionDate(
            *payment, PaymentRulesFixture::pinnedNow(), c.allowedDays);
        EXPECT_EQ(refusal ? std::optional(refusal->reason) : std::nullopt, c.expected);
        if (refusal && c.expected == Reason::beyondAllowedDays) {
            EXPECT_EQ(refusal->limit, *c.allowedDays);
        }
        if (refusal && c.expected == Reason::beyondHorizon) {
            EXPECT_EQ(refusal->limit, 365);
        }
    }
}

TEST(PaymentOrderability, ABankHolidayAheadIsNamed)
{
    PaymentRulesFixture fixture;
    fixture.insert(u"Holiday"_s, {{u"dateString"_s, u"2025-06-16"_s},
                                  {u"iids"_s, QString()},
                                  {u"isDomestic"_s, true},
                                  {u"isInternational"_s, true},
                                  {u"name"_s, u"whit_monday"_s}});
    Payment *payment = fixture.payment(PaymentRulesFixture::june(16));
    payment->setDebitAccount(fixture.account());
    payment->setRawViewType(rawValue(PaymentViewType::national));
    const auto refusal = PaymentOrderability::judgeExecutionDate(
        *payment, PaymentRulesFixture::pinnedNow(), std::nullopt);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->reason, Reason::bankHoliday);
    EXPECT_EQ(refusal->detail, u"whit_monday"_s);
}

// The next day the same judge lets go: Whit Monday 16 June after the weekend of 14/15 June,
// today for a date that has passed, and none when the bank's allowed days end first.
TEST(PaymentOrderability, TheNextPossibleDateIsTheFirstTheJudgeLetsGo)
{
    PaymentRulesFixture fixture;
    fixture.insert(u"Holiday"_s, {{u"dateString"_s, u"2025-06-16"_s},
                                  {u"iids"_s, QString()},
                                  {u"isDomestic"_s, true},
                                  {u"isInternational"_s, true},
                                  {u"name"_s, u"whit_monday"_s}});
    const struct {
        const char *what;
        QDateTime date;
        std::optional<qint64> allowedDays;
        std::optional<QDate> expected;
    } cases[] = {
        {"a Saturday before a holiday", PaymentRulesFixture::june(14), std::nullopt,
         QDate(2025, 6, 17)},
        {"a passed date", PaymentRulesFixture::june(2), std::nullopt, QDate(2025, 6, 11)},
        {"a date that may go stays", PaymentRulesFixture::june(13), std::nullopt,
         QDate(2025, 6, 13)},
        {"the allowed days end on the weekend", PaymentRulesFixture::june(14), 4, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Payment *payment = fixture.payment(c.date);
        payment->setDebitAccount(fixture.account());
        payment->setRawViewType(rawValue(PaymentViewType::national));
        const std::optional<QDateTime> next = PaymentOrderability::nextPossibleExecutionDate(
            *payment, PaymentRulesFixture::pinnedNow(), c.allowedDays);
        EXPECT_EQ(next ? std::optional(next->date()) : std::nullopt, c.expected);
        if (next) {
            EXPECT_FALSE(PaymentOrderability::judgeExecutionDate(
                *next, *payment, PaymentRulesFixture::pinnedNow(), c.allowedDays));
        }
    }
}

// A valid foreign IBAN in a payment whose DTA record is a TA 830: the record's account field
// holds 21 characters, a GB IBAN 22. The judge names the record and the limit; a pain.001
// account takes the same account.
TEST(PaymentOrderability, AValidIBANTheRecordCannotHoldIsSaidSo)
{
    PaymentRulesFixture fixture;
    DebitAccount *account = fixture.account();
    Payment *payment = fixture.payment(PaymentRulesFixture::june(12));
    payment->setDebitAccount(account);
    payment->setRawType(rawValue(PaymentKind::foreignCurrency));
    payment->setRawViewType(rawValue(PaymentViewType::international));
    payment->setCurrency(u"USD"_s);
    payment->setAmount(platform::Decimal(100));
    payment->setCreditorAccountID(u"GB82WEST12345698765432"_s);
    const auto formats = ExternalDataIBANFormatsProvider::shared();

    account->setRawFormat(qint32(DebitAccountFormat::dta));
    const PaymentOrderability dta = PaymentOrderability::judge(*payment, formats);
    EXPECT_EQ(dta.target().record, DTARecordType::ta830);
    ASSERT_EQ(dta.refusals().size(), 1);
    EXPECT_EQ(dta.refusals().constFirst().reason, Reason::accountNotInRecord);
    EXPECT_EQ(dta.refusals().constFirst().field, Field::creditorAccount);
    EXPECT_EQ(dta.refusals().constFirst().limit, 21);

    account->setRawFormat(qint32(DebitAccountFormat::iso));
    const PaymentOrderability iso = PaymentOrderability::judge(*payment, formats);
    EXPECT_EQ(iso.target().format, DebitAccountFormat::iso);
    EXPECT_TRUE(iso.isOrderable());
}

// The completeness mark of a stored payment asks the judge; a form's check, whose edits are
// not stored yet, leaves it to saving.
TEST(PaymentOrderability, TheCompletenessMarkAsksTheJudge)
{
    PaymentRulesFixture fixture;
    DebitAccount *account = fixture.account();
    account->setRawFormat(qint32(DebitAccountFormat::iso));
    Payment *payment = fixture.payment(PaymentRulesFixture::june(12));
    PaymentViewModel form(PaymentViewModel::Value::forPayment(payment), fixture.document());
    test::makeComplete(form, PaymentViewType::qr, account);
    form.save();
    EXPECT_TRUE(payment->isDone());
    EXPECT_TRUE(PaymentValidator::isDone(*payment));

    // Three letters, and two that name no country ("ZZ" from stored data), are no country.
    for (const QString &code : {u"CHE"_s, u"ZZ"_s, u"xx"_s}) {
        SCOPED_TRACE(code.toStdString());
        payment->creditorAddress()->setCountryCode(code);
        EXPECT_FALSE(PaymentValidator::isDone(*payment));
        EXPECT_EQ(PaymentValidator::storedFailures(*payment),
                  PaymentValidator::Errors{PaymentValidator::Error::fileRefusal});
        const PaymentOrderability judged =
            PaymentOrderability::judge(*payment, ExternalDataIBANFormatsProvider::shared());
        ASSERT_EQ(judged.refusals().size(), 1);
        EXPECT_EQ(judged.refusals().constFirst().reason, Reason::notCountryCode);
        EXPECT_EQ(judged.refusals().constFirst().party, Party::creditor);
        EXPECT_EQ(judged.refusals().constFirst().detail, code);
    }
    // Kosovo's code is no ISO code yet, but the banks and the country table know it.
    payment->creditorAddress()->setCountryCode(u"xk"_s);
    EXPECT_TRUE(PaymentValidator::isDone(*payment));
}

// A payment abroad as stored, with a creditor whose address the pain.001 writes.
Payment *foreignPayment(PaymentRulesFixture &fixture, PaymentKind kind, const QString &currency,
                        const QString &account)
{
    Payment *payment = fixture.payment(PaymentRulesFixture::june(12));
    payment->setDebitAccount(fixture.account());
    payment->setRawType(rawValue(kind));
    payment->setRawViewType(rawValue(PaymentViewType::international));
    payment->setCurrency(currency);
    payment->setAmount(platform::Decimal(100));
    payment->setCreditorAccountID(account);
    payment->setIsCreditorAgentBIC(true);
    Address *creditor = Address::insertNew(fixture.document());
    creditor->setName(u"Muster GmbH"_s);
    creditor->setStreet(u"Domstrasse"_s);
    creditor->setPostalCode(u"50667"_s);
    creditor->setCity(u"Köln"_s);
    payment->setCreditorAddress(creditor);
    return payment;
}

QList<Reason> reasons(const Payment &payment)
{
    QList<Reason> found;
    const PaymentOrderability judged =
        PaymentOrderability::judge(payment, ExternalDataIBANFormatsProvider::shared());
    for (const auto &refusal : judged.refusals())
        found.append(refusal.reason);
    return found;
}

// Both files name the debit account's holder as the one who orders: an account without a name
// there, or with one of blanks, keeps every payment out of an order, whatever its format.
TEST(PaymentOrderability, ADebitAccountWithoutHolderNameIsRefused)
{
    PaymentRulesFixture fixture;
    DebitAccount *account = fixture.account();
    Payment *payment =
        foreignPayment(fixture, PaymentKind::foreignSEPA, u"EUR"_s, u"DE89370400440532013000"_s);
    for (const DebitAccountFormat format : {DebitAccountFormat::iso, DebitAccountFormat::dta}) {
        SCOPED_TRACE(int(format));
        account->setRawFormat(qint32(format));
        EXPECT_TRUE(PaymentOrderability::judge(*payment, ExternalDataIBANFormatsProvider::shared())
                        .isOrderable());
        for (const std::optional<QString> &name :
             {std::optional<QString>(), std::optional(u"   "_s), std::optional(u"😀"_s),
              std::optional(u"\u00AD"_s), std::optional(u"\u200D\u200C\u2060"_s)}) {
            account->address()->setName(name);
            const auto refusals =
                PaymentOrderability::judge(*payment, ExternalDataIBANFormatsProvider::shared())
                    .refusals();
            ASSERT_EQ(refusals.size(), 1);
            EXPECT_EQ(refusals.constFirst().reason, Reason::missing);
            EXPECT_EQ(refusals.constFirst().field, Field::name);
            EXPECT_EQ(refusals.constFirst().party, Party::debitAccountHolder);
            EXPECT_FALSE(PaymentValidator::isDone(*payment));
        }
        account->address()->setName(u"Muster AG"_s);
    }
}

// The SEPA rulebook's identifiers neither start nor end with "/" and hold no "//"; a payment
// abroad that is no SEPA payment takes what the schema takes.
TEST(PaymentOrderability, SEPAPaymentsKeepTheSEPAIdentifierRules)
{
    PaymentRulesFixture fixture;
    fixture.account()->setRawFormat(qint32(DebitAccountFormat::iso));
    const struct {
        QString id;
        bool sepa;
        bool other;
    } cases[] = {
        {u"INV-2025/17"_s, true, true},    {u"/INV17"_s, false, true},
        {u"INV17/"_s, false, true},        {u"INV//17"_s, false, true},
        {QString(36, u'A'), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        Payment *sepa = foreignPayment(fixture, PaymentKind::foreignSEPA, u"EUR"_s,
                                       u"DE89370400440532013000"_s);
        sepa->setEndToEndID(c.id);
        EXPECT_EQ(reasons(*sepa).isEmpty(), c.sepa);
        if (!c.sepa) {
            EXPECT_EQ(reasons(*sepa), QList<Reason>{Reason::endToEndIDTooLong});
        }
        Payment *other =
            foreignPayment(fixture, PaymentKind::foreign, u"USD"_s, u"DE89370400440532013000"_s);
        other->setCreditorAgentID(u"COBADEFFXXX"_s);
        other->setEndToEndID(c.id);
        EXPECT_EQ(reasons(*other).isEmpty(), c.other);
    }
}

// A run of checks reads the master data's SEPA area once, and judges a kind stored as SEPA by
// it as a check of one payment, asking the master data, does.
TEST(PaymentOrderability, ARunOfChecksJudgesStoredSEPAKindsByTheAreaItReadOnce)
{
    PaymentRulesFixture fixture;
    fixture.account()->setRawFormat(qint32(DebitAccountFormat::iso));
    const PaymentCheckLookups lookups;
    ASSERT_NE(lookups.sepaArea(), nullptr);
    EXPECT_TRUE(lookups.sepaArea()->contains(u"DE"_s));
    EXPECT_FALSE(lookups.sepaArea()->contains(u"TR"_s));
    EXPECT_EQ(lookups.sepaArea(), lookups.sepaArea());
    const struct {
        const char16_t *iban;
        bool outside;
    } cases[] = {{u"DE89370400440532013000", false}, {u"TR330006100519786457841326", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.iban).toStdString());
        Payment *payment =
            foreignPayment(fixture, PaymentKind::foreignSEPA, u"EUR"_s, QString::fromUtf16(c.iban));
        payment->setCreditorAgentID(u"DEUTDEFFXXX"_s);
        EXPECT_EQ(reasons(*payment).contains(Reason::notInSEPA), c.outside);
        EXPECT_EQ(PaymentOrderability::judge(*payment, ExternalDataIBANFormatsProvider::shared(),
                                             lookups.sepaArea())
                      .refusals(),
                  PaymentOrderability::judge(*payment, ExternalDataIBANFormatsProvider::shared())
                      .refusals());
        EXPECT_EQ(PaymentValidator::isDone(*payment, lookups), PaymentValidator::isDone(*payment));
        if (c.outside) {
            EXPECT_FALSE(PaymentValidator::isDone(*payment, lookups));
        }
    }
}

// A region the country table knows under a code of its own goes into the file as its country;
// a code that is no country at all is refused.
TEST(PaymentOrderability, RegionsAreJudgedAsTheirCountry)
{
    PaymentRulesFixture fixture;
    fixture.account()->setRawFormat(qint32(DebitAccountFormat::iso));
    // Spain's accounts go by SEPA, the stored kind's.
    fixture.insert(u"SEPACountry"_s, {{u"iban"_s, u"ES"_s}, {u"bic"_s, u"ES"_s}});
    for (const auto &[code, written] : {std::pair(u"IC"_s, u"ES"_s),
                                        {u"ea"_s, u"ES"_s},
                                        {u"DG"_s, u"IO"_s},
                                        {u"ES"_s, u"ES"_s},
                                        {u"XK"_s, u"XK"_s}}) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(fileCountryCode(code), written);
        Payment *payment = foreignPayment(fixture, PaymentKind::foreignSEPA, u"EUR"_s,
                                          u"ES9121000418450200051332"_s);
        payment->creditorAddress()->setCountryCode(code);
        EXPECT_TRUE(reasons(*payment).isEmpty());
    }
    EXPECT_FALSE(isISO20022CountryCode(u"IC"_s));
}

// A payment abroad to a Swiss IBAN names its bank by the clearing number in it, in any
// currency: neither a BIC nor the bank's address is asked for.
TEST(PaymentOrderability, ASwissIBANNamesItsBankInEveryCurrency)
{
    PaymentRulesFixture fixture;
    for (const DebitAccountFormat format : {DebitAccountFormat::iso, DebitAccountFormat::dta}) {
        fixture.account()->setRawFormat(qint32(format));
        for (const bool byBIC : {true, false}) {
            SCOPED_TRACE(std::to_string(int(format)) + (byBIC ? " BIC mode" : " bank mode"));
            Payment *payment =
                foreignPayment(fixture, PaymentKind::foreign, u"USD"_s, u"CH9300762011623852957"_s);
            payment->setIsCreditorAgentBIC(byBIC);
            EXPECT_EQ(reasons(*payment), QList<Reason>());
        }
    }
}

// A DTA record's amount field holds the amount with its comma and two decimals, never cut.
TEST(PaymentOrderability, ADTAAmountMustFitItsField)
{
    PaymentRulesFixture fixture;
    fixture.account()->setRawFormat(qint32(DebitAccountFormat::dta));
    Payment *payment =
        foreignPayment(fixture, PaymentKind::foreign, u"IDR"_s, u"DE89370400440532013000"_s);
    payment->setCreditorAgentID(u"COBADEFFXXX"_s);
    payment->setAmount(platform::Decimal(std::int64_t(999999999999)));
    EXPECT_TRUE(reasons(*payment).isEmpty());
    payment->setAmount(platform::Decimal(std::int64_t(1000000000000)));
    EXPECT_EQ(reasons(*payment), QList<Reason>{Reason::tooLong});
}

} // namespace
} // namespace tarnwick
