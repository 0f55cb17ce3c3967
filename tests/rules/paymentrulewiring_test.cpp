/*
 * Follows payments and templates from the form to the store and checks the marks set on the way:
 * isDone on a copy, isValid on a template and the stored payment kind. Each test fills a
 * PaymentViewModel with makeComplete, alters single fields and saves, so a different result can be
 * traced to that change. savedPayment links form and store by finding the payment that a save has
 * added.
 */
#include <support/rules/paymentrulesfixture.h>

#include <rules/paymentviewmodel.h>
#include <model/basepayment.h>
#include <platform/store/fetchrequest.h>

#include <gtest/gtest.h>
#include <rules/paymentcopy.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Value = PaymentViewModel::Value;
using test::PaymentRulesFixture;

// Fetches without a filter. A failed fetch gives an empty list, and an object that is no T enters
// as a null pointer, so T has to fit the entity named.
template<class T>
QList<T *> all(platform::ObjectContext &context, const QString &entity)
{
    platform::FetchRequest request;
    request.entityName = entity;
    QList<T *> found;
    const auto fetched = context.fetch(request);
    if (!fetched)
        return found;
    for (platform::ManagedObject *object : *fetched)
        found.append(dynamic_cast<T *>(object));
    return found;
}

// Runs the change on a form that has no payment yet, saves it and returns the first payment that
// was not there before. It returns null when the save added none, so callers assert the result
// before using it.
Payment *savedPayment(PaymentRulesFixture &fixture,
                      const std::function<void(PaymentViewModel &)> &change)
{
    // Has to be read before the save; taken later, the list would already hold the new payment.
    const QList<Payment *> before = all<Payment>(fixture.document(), u"Payment"_s);
    PaymentViewModel model(Value::forPayment(), fixture.document());
    change(model);
    model.save();
    for (Payment *payment : all<Payment>(fixture.document(), u"Payment"_s)) {
        if (!before.contains(payment))
            return payment;
    }
    return nullptr;
}

// No check is handed to copyPayment here, so isDone shows what the copy is judged by when the
// caller gives none.
TEST(PaymentRuleWiring, ACopyIsDoneWhenItPassesTheChecks)
{
    PaymentRulesFixture fixture;
    Payment *complete = savedPayment(fixture, [&](PaymentViewModel &model) {
        test::makeComplete(model, PaymentViewType::qr, fixture.account());
    });
    Payment *nameless = savedPayment(fixture, [&](PaymentViewModel &model) {
        test::makeComplete(model, PaymentViewType::qr, fixture.account());
        // Cleared after makeComplete, so the missing name is the one difference from the complete
        // payment.
        model.firstAddress()->setName({});
    });
    ASSERT_TRUE(complete && nameless);

    // A date in the past is no reason: the copy's date is the user's to change.
    complete->setExecutionDate(PaymentRulesFixture::june(2));
    // Passing true takes the date over, so the copy is judged with 2 June, nine days before the
    // fixture's 11 June.
    Payment *copy = copyPayment(*complete, true);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isDone());
    Payment *incomplete = copyPayment(*nameless, true);
    ASSERT_TRUE(incomplete);
    EXPECT_FALSE(incomplete->isDone());
}

// A template is held to less than a payment: it has no debit account, a default amount and a
// Saturday as its date, and is still valid. Taking the name away makes it invalid.
TEST(PaymentRuleWiring, ATemplateIsValidWhenItPassesTheChecks)
{
    PaymentRulesFixture fixture;
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named);
        PaymentViewModel model(Value::forTemplate(), fixture.document());
        test::makeComplete(model, PaymentViewType::qr, nullptr);
        model.setAmount(platform::Decimal());
        model.setExecutionDate(PaymentRulesFixture::june(14));
        if (!named)
            model.firstAddress()->setName({});
        auto *target = PaymentTemplate::insertNew(fixture.document());
        model.saveTemplate(target, true);
        EXPECT_EQ(target->isValid(), named);
    }
}

TEST(PaymentRuleWiring, InternationalPaymentsAreSEPAWhenEveryConditionHolds)
{
    PaymentRulesFixture fixture;
    const struct {
        const char *name;
        // Applied on top of a complete international form, so each case states just its deviation
        // from "all hold".
        std::function<void(PaymentViewModel &)> change;
        PaymentKind kind;
    } cases[] = {
        {"all hold", [](PaymentViewModel &) {}, PaymentKind::foreignSEPA},
        {"dollars", [](PaymentViewModel &m) { m.setCurrencyCode(u"USD"_s); }, PaymentKind::foreign},
        // The charges and the date do not decide it: the order step judges the date, and a
        // SEPA payment shares its charges.
        {"fees of the payer", [](PaymentViewModel &m) { m.setFee(qint32(ChargeBearer::debt)); },
         PaymentKind::foreignSEPA},
        {"fees of the payee", [](PaymentViewModel &m) { m.setFee(qint32(ChargeBearer::cred)); },
         PaymentKind::foreignSEPA},
        {"urgent", [](PaymentViewModel &m) { m.setIsUrgent(true); }, PaymentKind::foreign},
        {"today",
         [](PaymentViewModel &m) { m.setExecutionDate(PaymentRulesFixture::june(11, 16)); },
         PaymentKind::foreignSEPA},
        {"Saturday", [](PaymentViewModel &m) { m.setExecutionDate(PaymentRulesFixture::june(14)); },
         PaymentKind::foreignSEPA},
        // The bank's BIC places it in SEPA, whatever the IBAN; without a BIC the IBAN does.
        {"a British IBAN at a bank outside SEPA",
         [](PaymentViewModel &m) {
             m.setFirstNumber(u"GB29NWBK60161331926819"_s);
             // Letters five and six of a BIC are its country: US here, which outweighs the GB of
             // the IBAN.
             m.setCreditorAgentID(u"CITIUS33"_s);
         },
         PaymentKind::foreign},
        {"a French IBAN at a bank in Nouméa",
         [](PaymentViewModel &m) {
             m.setFirstNumber(u"FR7630006000011234567890189"_s);
             // The BIC says NC although the IBAN says FR, so the payment is not SEPA.
             m.setCreditorAgentID(u"BNPANCNX"_s);
         },
         PaymentKind::foreign},
        {"a creditor in Nouméa at a Paris bank",
         [](PaymentViewModel &m) {
             m.setFirstNumber(u"FR7630006000011234567890189"_s);
             // Here the BIC says FR, and the creditor's own country NC does not count against it.
             m.setCreditorAgentID(u"BNPAFRPP"_s);
             m.setCreditorCountryCode(u"NC"_s);
         },
         PaymentKind::foreignSEPA},
        {"a wrong check digit",
         [](PaymentViewModel &m) { m.setFirstNumber(u"DE88370400440532013000"_s); },
         PaymentKind::foreign},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Payment *payment = savedPayment(fixture, [&](PaymentViewModel &model) {
            test::makeComplete(model, PaymentViewType::international, fixture.account());
            // Charges and urgency get a known start before the case's change runs; set after it,
            // they would undo the cases on fees and urgency.
            model.setFee(qint32(ChargeBearer::shar));
            model.setIsUrgent(false);
            c.change(model);
        });
        // Even the case with the wrong check digit, DE88 where DE89 would be right, must be
        // stored; it only loses the SEPA kind.
        ASSERT_TRUE(payment);
        EXPECT_EQ(payment->rawType(), qint32(c.kind));
    }
}

} // namespace
} // namespace tarnwick
