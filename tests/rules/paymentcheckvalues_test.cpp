#include <support/rules/paymentrulesfixture.h>

#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/debitaccountcodes.h>
#include <model/storedcodes.h>
#include <platform/decimal.h>
#include <rules/dtarecordrules.h>
#include <rules/paymentchecklookups.h>
#include <rules/paymentcheckvalues.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>
#include <rules/sepaviewmodelchecker.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Error = PaymentValidator::Error;
using Errors = PaymentValidator::Errors;
using Value = PaymentViewModel::Value;
using test::PaymentRulesFixture;

/// Every value the check reads, one "key=value" per field, so that a difference names itself.
QStringList described(const PaymentCheckValues &values)
{
    const auto address = [](const std::optional<PaymentCheckValues::Address> &a) {
        if (!a)
            return u"none"_s;
        return QStringList{a->name, a->street, a->buildingNo, a->postalCode, a->city}.join(u'|');
    };
    return {
        u"template="_s + QString::number(values.value.isTemplate()),
        u"entity="_s + QString::number(quintptr(values.value.entity())),
        u"debitAccount="_s + QString::number(quintptr(values.debitAccount)),
        u"firstNumber="_s + values.firstNumber,
        u"secondNumber="_s + values.secondNumber,
        u"amount="_s + values.amount.toString(),
        u"currency="_s + values.currencyCode,
        u"date="_s + values.executionDate.toString(Qt::ISODateWithMs),
        u"creditorCountry="_s + values.creditorCountryCode,
        u"country="_s + values.countryCode,
        u"reference="_s + values.referenceNumber,
        u"agent="_s + values.creditorAgentID,
        u"agentIsBIC="_s + QString::number(values.isCreditorAgentIDIsBIC),
        u"urgent="_s + QString::number(values.isUrgent),
        u"fee="_s + QString::number(values.fee),
        u"type="_s + QString::number(qint32(values.type)),
        u"first="_s + address(values.firstAddress),
        u"second="_s + address(values.secondAddress),
        u"third="_s + address(values.thirdHiddenAddress),
    };
}

Address *address(platform::ObjectContext &context, const QString &name, const QString &postalCode,
                 const QString &city, const QString &country = u"CH"_s)
{
    Address *made = Address::insertNew(context);
    made->setName(name);
    made->setPostalCode(postalCode);
    made->setCity(city);
    made->setCountryCode(country);
    return made;
}

/// A stored payment of \a type as the form saves a complete one.
Payment *storedPayment(PaymentRulesFixture &fixture, PaymentViewType type)
{
    platform::ObjectContext &context = fixture.document();
    Payment *payment = fixture.payment(PaymentRulesFixture::june(12));
    payment->setDebitAccount(fixture.account());
    payment->setAmount(platform::Decimal(250));
    payment->setCurrency(u"CHF"_s);
    payment->setRawViewType(qint32(type));
    payment->setCreditorAddress(address(context, u"Muster AG"_s, u"8000"_s, u"Zürich"_s));
    switch (type) {
    case PaymentViewType::orange:
        payment->setCreditorAccountID(u"01-162-8"_s);
        payment->setReferenceNumber(u"210000000003139471430009017"_s);
        break;
    case PaymentViewType::red:
        payment->setCreditorAccountID(u"01-162-8"_s);
        break;
    case PaymentViewType::national:
        payment->setCreditorAccountID(u"CH9300762011623852957"_s);
        payment->setCreditorAgentAddress(
            address(context, u"Test Bank AG"_s, u"8001"_s, u"Zürich"_s));
        break;
    case PaymentViewType::international:
        payment->setCurrency(u"EUR"_s);
        payment->setCreditorAccountID(u"DE89370400440532013000"_s);
        payment->setIsCreditorAgentBIC(true);
        payment->setCreditorAgentID(u"COBADEFFXXX"_s);
        payment->creditorAddress()->setCountryCode(u"DE"_s);
        break;
    case PaymentViewType::internationalCash:
        payment->setCreditorAccountID(u"Cash"_s);
        break;
    case PaymentViewType::qr:
        payment->setCreditorAccountID(u"CH9300762011623852957"_s);
        payment->setReferenceNumber(u"RF18539007547034"_s);
        break;
    }
    return payment;
}

TEST(PaymentCheckValues, StoredPaymentsAreJudgedAsTheirModelsJudgeThem)
{
    PaymentRulesFixture fixture;
    platform::ObjectContext &context = fixture.document();
    DebitAccount *dtaAccount = context.insert<DebitAccount>(u"DebitAccount"_s);
    dtaAccount->setName(u"DTA"_s);
    dtaAccount->setNumber(u"CH9300762011623852957"_s);
    dtaAccount->setRawFormat(qint32(DebitAccountFormat::dta));

    using Change = std::function<void(Payment &)>;
    const auto none = [](Payment &) {};
    const struct Case {
        const char *name;
        PaymentViewType type;
        Change change;
        /// What the change breaks; none for a shape that passes, or where the cases differ.
        std::optional<Error> broken;
    } cases[] = {
        {"orange", PaymentViewType::orange, none, std::nullopt},
        {"red", PaymentViewType::red, none, std::nullopt},
        {"national", PaymentViewType::national, none, std::nullopt},
        {"international", PaymentViewType::international, none, std::nullopt},
        {"cash", PaymentViewType::internationalCash, none, std::nullopt},
        {"qr", PaymentViewType::qr, none, std::nullopt},
        {"orange reference", PaymentViewType::orange,
         [](Payment &p) { p.setReferenceNumber(u"210000000003139471430009018"_s); },
         Error::referenceNumber},
        {"orange through a bank without its town", PaymentViewType::orange,
         [&](Payment &p) {
             p.setCreditorAgentAccountID(u"01-162-8"_s);
             p.setCreditorAccountID(std::nullopt);
             p.setCreditorAgentAddress(address(context, u"Bank"_s, u"8000"_s, QString()));
         },
         Error::firstAddressCity},
        {"red account", PaymentViewType::red,
         [](Payment &p) { p.setCreditorAccountID(u"01-162-9"_s); }, Error::firstNumberInvalid},
        {"red beneficiary's IBAN", PaymentViewType::red,
         [](Payment &p) { p.setCreditorAgentAccountID(u"CH9300762011623852958"_s); },
         Error::secondNumberInvalid},
        {"red through a bank for a beneficiary without a name", PaymentViewType::red,
         [&](Payment &p) {
             p.setCreditorAgentAddress(p.creditorAddress());
             p.setCreditorAgentAccountID(u"01-162-8"_s);
             p.setCreditorAccountID(u"CH9300762011623852957"_s);
             p.setCreditorAddress(address(context, QString(), u"3000"_s, u"Bern"_s));
         },
         Error::secondAddressName},
        {"national creditor without a name", PaymentViewType::national,
         [](Payment &p) { p.creditorAddress()->setName(std::nullopt); }, Error::firstAddressName},
        {"national foreign IBAN", PaymentViewType::national,
         [](Payment &p) { p.setCreditorAccountID(u"DE89370400440532013000"_s); },
         Error::firstNumberInvalid},
        {"national on DTA with a long clearing number", PaymentViewType::national,
         [&](Payment &p) {
             p.setDebitAccount(dtaAccount);
             p.setCreditorAccountID(u"DE89370400440532013000"_s);
             p.setCreditorAgentID(u"12345678901234567890"_s);
         },
         std::nullopt},
        {"international BIC", PaymentViewType::international,
         [](Payment &p) { p.setCreditorAgentID(u"XYZ"_s); }, Error::bic},
        {"international bank code not of its system", PaymentViewType::international,
         [&](Payment &p) {
             p.setCurrency(u"USD"_s);
             p.setCreditorAccountID(u"123456789"_s);
             p.setIsCreditorAgentBIC(false);
             p.setCreditorAgentID(u"12345"_s);
             p.setCreditorAgentAddress(
                 address(context, u"Bank of Tests"_s, u"10001"_s, u"New York"_s, u"US"_s));
         },
         Error::clearingNumber},
        {"international SEPA without a BIC", PaymentViewType::international,
         [](Payment &p) {
             p.setCreditorAgentID(std::nullopt);
             p.setRawChargeBearer(qint32(ChargeBearer::shar));
         },
         std::nullopt},
        {"international urgent without a BIC", PaymentViewType::international,
         [](Payment &p) {
             p.setCreditorAgentID(std::nullopt);
             p.setRawChargeBearer(qint32(ChargeBearer::shar));
             p.setRawServiceLevelCode(qint32(ServiceLevel::urgp));
         },
         Error::bic},
        {"cash of no amount", PaymentViewType::internationalCash,
         [](Payment &p) { p.setAmount(platform::Decimal(0)); }, Error::littleAmount},
        {"qr QR-IBAN with a creditor reference", PaymentViewType::qr,
         [](Payment &p) { p.setCreditorAccountID(u"CH4431999123000889012"_s); },
         Error::referenceTypeMismatch},
        {"qr in dollars", PaymentViewType::qr, [](Payment &p) { p.setCurrency(u"USD"_s); },
         Error::currencyNotAccepted},
        {"qr ultimate debtor", PaymentViewType::qr,
         [&](Payment &p) {
             p.setUltimateDebtorAddress(address(context, u"Debtor"_s, u"3000"_s, u"Bern"_s));
             p.setUltimateCreditorAddress(address(context, u"Final"_s, u"4000"_s, u"Basel"_s));
             p.creditorAddress()->setPostalCode(std::nullopt);
         },
         Error::firstAddressZIP},
        {"amount of three decimals", PaymentViewType::national,
         [](Payment &p) { p.setAmount(*platform::Decimal::fromString(u"1.005"_s)); },
         Error::amountDecimals},
        {"amount above the largest", PaymentViewType::national,
         [](Payment &p) { p.setAmount(platform::Decimal(200000000)); }, Error::bigAmount},
        {"no date", PaymentViewType::national, [](Payment &p) { p.setExecutionDate(std::nullopt); },
         Error::emptyDate},
        {"no debit account", PaymentViewType::national,
         [](Payment &p) { p.setDebitAccount(nullptr); }, Error::debitAccountNil},
        {"no currency", PaymentViewType::national, [](Payment &p) { p.setCurrency(std::nullopt); },
         Error::currencyEmpty},
        {"unknown form", PaymentViewType::national, [](Payment &p) { p.setRawViewType(99); },
         Error::referenceNumber},
    };

    const PaymentCheckLookups lookups;
    Errors beforeFile = PaymentValidator::storedChecks();
    beforeFile.erase(Error::fileRefusal);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Payment *payment = storedPayment(fixture, c.type);
        c.change(*payment);
        const Value value = Value::forPayment(payment);
        const PaymentViewModel model(value, context);
        const PaymentCheckValues values = PaymentCheckValues::loaded(value, context);

        EXPECT_EQ(described(values), described(PaymentCheckValues::of(model)));
        const Errors verdict = PaymentValidator::validate(model, PaymentValidator::allChecks());
        EXPECT_EQ(PaymentValidator::validate(values, PaymentValidator::allChecks()), verdict);
        EXPECT_EQ(PaymentValidator::validate(values, beforeFile, lookups.bankCheck(),
                                             lookups.ibanFormats()),
                  PaymentValidator::validate(model, beforeFile, lookups.bankCheck(),
                                             lookups.ibanFormats()));
        if (c.broken) {
            EXPECT_TRUE(verdict.contains(*c.broken));
        }
        EXPECT_EQ(PaymentValidator::clearingCodeMessage(values),
                  PaymentValidator::clearingCodeMessage(model));
        EXPECT_EQ(PaymentValidator::dtaRecord(values, lookups.ibanFormats()),
                  PaymentValidator::dtaRecord(model, lookups.ibanFormats()));
        EXPECT_EQ(SEPAViewModelChecker::qualifies(values), SEPAViewModelChecker::qualifies(model));
    }
}

TEST(PaymentCheckValues, TemplatesAreJudgedAsTheirModelsJudgeThem)
{
    PaymentRulesFixture fixture;
    platform::ObjectContext &context = fixture.document();
    for (const bool withReference : {false, true}) {
        SCOPED_TRACE(withReference);
        PaymentTemplate *paymentTemplate = PaymentTemplate::insertNew(context);
        paymentTemplate->setRawViewType(qint32(PaymentViewType::orange));
        paymentTemplate->setCreditorAccountID(u"01-162-8"_s);
        paymentTemplate->setCurrency(u"CHF"_s);
        paymentTemplate->setCreditorAddress(address(context, u"Muster AG"_s, u"8000"_s, {}));
        if (withReference)
            paymentTemplate->setReferenceNumber(u"12"_s);
        const Value value = Value::forTemplate(paymentTemplate);
        const PaymentViewModel model(value, context);
        const PaymentCheckValues values = PaymentCheckValues::loaded(value, context);

        // The moment each was made stands in for a template's date.
        PaymentCheckValues fromModel = PaymentCheckValues::of(model);
        fromModel.executionDate = values.executionDate;
        EXPECT_EQ(described(values), described(fromModel));
        const Errors verdict = PaymentValidator::validate(model, PaymentValidator::allChecks());
        EXPECT_EQ(PaymentValidator::validate(values, PaymentValidator::allChecks()), verdict);
        EXPECT_EQ(verdict.contains(Error::referenceNumber), withReference);
    }
}

} // namespace
} // namespace tarnwick
