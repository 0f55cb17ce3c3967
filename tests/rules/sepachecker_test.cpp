#include <support/rules/ibanformats.h>
#include <support/rules/paymentrulesfixture.h>

#include <rules/paymentviewmodel.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <rules/sepachecker.h>
#include <rules/sepaviewmodelchecker.h>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Condition = SEPAViewModelChecker::Condition;
using Value = PaymentViewModel::Value;
using test::PaymentRulesFixture;

SEPAChecker reachable(platform::ObjectContext &context)
{
    SEPAChecker checker(&context);
    checker.isBic = true;
    checker.clearingID = u"COBADEFFXXX"_s;
    checker.currency = u"EUR"_s;
    checker.accountNumber = u"DE89370400440532013000"_s;
    return checker;
}

TEST(SEPAChecker, EveryStepMustPass)
{
    PaymentRulesFixture fixture;
    EXPECT_TRUE(reachable(fixture.masterData()).isSEPA());

    const struct {
        const char *name;
        std::function<void(SEPAChecker &)> change;
        bool expected;
    } cases[] = {
        {"no BIC flag", [](SEPAChecker &c) { c.isBic.reset(); }, false},
        {"not a BIC", [](SEPAChecker &c) { c.isBic = false; }, false},
        {"no bank", [](SEPAChecker &c) { c.clearingID.reset(); }, false},
        {"euro in lower case", [](SEPAChecker &c) { c.currency = u"eur"_s; }, true},
        {"francs", [](SEPAChecker &c) { c.currency = u"CHF"_s; }, false},
        {"a BIC in another case", [](SEPAChecker &c) { c.clearingID = u"DeutDeff"_s; }, true},
        {"an unlisted BIC", [](SEPAChecker &c) { c.clearingID = u"BNPAFRPP"_s; }, false},
        {"an IBAN with blanks",
         [](SEPAChecker &c) { c.accountNumber = u"DE89 3704 0044 0532 0130 00"_s; }, false},
        {"a wrong check digit",
         [](SEPAChecker &c) { c.accountNumber = u"DE88370400440532013000"_s; }, false},
        // The account's country and the bank's both decide: a bank the BIC places in SEPA does
        // not bring an account outside it.
        {"an IBAN outside SEPA at a bank the BIC places in it",
         [](SEPAChecker &c) { c.accountNumber = u"GB29NWBK60161331926819"_s; }, false},
        {"a country without format, right check digits",
         [](SEPAChecker &c) { c.accountNumber = u"MC5811222000010123456789030"_s; }, true},
        {"a country without format, wrong check digits",
         [](SEPAChecker &c) { c.accountNumber = u"MC5911222000010123456789030"_s; }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SEPAChecker checker = reachable(fixture.masterData());
        c.change(checker);
        EXPECT_EQ(checker.isSEPA(), c.expected);
    }

    SEPAChecker withoutStore(nullptr);
    withoutStore.isBic = true;
    withoutStore.clearingID = u"COBADEFFXXX"_s;
    withoutStore.currency = u"EUR"_s;
    withoutStore.accountNumber = u"DE89370400440532013000"_s;
    EXPECT_FALSE(withoutStore.isSEPA());
}

TEST(SEPAChecker, AWorkerDoesNotWaitForTheThreadOfTheContext)
{
    PaymentRulesFixture fixture;
    const SEPAChecker checker = reachable(fixture.masterData());
    bool answer = false;
    // This thread blocks in join() without running its event loop, as an import's caller may.
    std::thread worker([&] { answer = checker.isSEPA(); });
    worker.join();
    EXPECT_TRUE(answer);
}

/// A payment model of the document with an international SEPA payment, due tomorrow.
// The payee's bank's country decides SEPA, not the IBAN's prefix: New Caledonia pays in francs
// CFP outside SEPA with French IBANs.
TEST(SEPAChecker, TheBanksCountryDecidesNotTheIBANsPrefix)
{
    PaymentRulesFixture fixture;
    test::MapIBANFormats formats({{u"FR"_s, u"FR2!n5!n5!n11!c2!n"_s},
                                  {u"NC"_s, u"FR2!n5!n5!n11!c2!n"_s},
                                  {u"DE"_s, u"DE2!n8!n10!n"_s}});
    const QString french = u"FR1420041010050500013M02606"_s;
    const struct {
        const char *what;
        QString iban;
        QString bic;
        QStringList named;
        QString country;
        bool sepa;
    } cases[] = {
        {"France", french, {}, {u"FR"_s}, u"FR"_s, true},
        {"New Caledonia, named by the payment", french, {}, {u"nc"_s}, u"NC"_s, false},
        {"New Caledonia by the BIC", french, u"BCINNCNX"_s, {}, u"NC"_s, false},
        {"a French BIC", french, u"BNPAFRPP"_s, {u"FR"_s}, u"FR"_s, true},
        // The bank's BIC decides, not where its customer lives.
        {"a Paris bank's customer in Nouméa", french, u"BNPAFRPP"_s, {u"NC"_s}, u"FR"_s, true},
        {"a country without French IBANs named", french, {}, {u"DE"_s}, u"FR"_s, true},
        {"a German IBAN, a British BIC",
         u"DE89370400440532013000"_s,
         u"NWBKGB2L"_s,
         {},
         u"GB"_s,
         false},
        {"no IBAN", u"123-456"_s, {}, {u"FR"_s}, QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(payeeBankCountry(c.iban, c.bic, c.named, formats), c.country);
        EXPECT_EQ(isPayeeBankInSEPA(c.iban, c.bic, c.named, formats, fixture.masterData()), c.sepa);
    }
}

struct SEPAModel {
    explicit SEPAModel(PaymentRulesFixture &fixture, Payment *payment = nullptr)
        : model(Value::forPayment(payment), fixture.document())
    {
        test::makeComplete(model, PaymentViewType::international, fixture.account());
        model.setFee(qint32(ChargeBearer::shar));
        model.setIsUrgent(false);
    }
    PaymentViewModel model;
};

TEST(SEPAViewModelChecker, ConditionsOnTheModel)
{
    PaymentRulesFixture fixture;
    SEPAModel edited(fixture);
    PaymentViewModel &model = edited.model;
    SEPAViewModelChecker checker(&model);
    for (const Condition condition : {Condition::account, Condition::currency, Condition::fees,
                                      Condition::urgent, Condition::execution, Condition::country})
        EXPECT_TRUE(checker.check(condition)) << qint32(condition);

    for (qint32 fee = 0; fee <= 4; ++fee) {
        model.setFee(fee);
        EXPECT_EQ(checker.check(Condition::fees), fee == qint32(ChargeBearer::shar)) << fee;
    }
    for (const auto &[currency, expected] :
         {std::pair(u"EUR"_s, true), {u"eur"_s, true}, {u"eUr"_s, true}, {u"CHF"_s, false}}) {
        model.setCurrencyCode(currency);
        EXPECT_EQ(checker.check(Condition::currency), expected) << currency.toStdString();
    }
    model.setIsUrgent(true);
    EXPECT_FALSE(checker.check(Condition::urgent));

    const struct {
        QString number;
        bool account;
        bool country;
    } numbers[] = {
        {u"DE89370400440532013000"_s, true, true},
        {u"DE88370400440532013000"_s, false, true},
        {u"DE8"_s, false, true},
        {u"DE"_s, false, false},
        {u"at"_s, false, false},
        // The BIC (a German one) places the bank in SEPA, the account stays outside it.
        {u"GB29NWBK60161331926819"_s, true, false},
        {u"MC5811222000010123456789030"_s, true, true},
    };
    for (const auto &c : numbers) {
        SCOPED_TRACE(c.number.toStdString());
        model.setFirstNumber(c.number);
        EXPECT_EQ(checker.check(Condition::account), c.account);
        EXPECT_EQ(checker.check(Condition::country), c.country);
    }
    EXPECT_EQ(SEPAViewModelChecker::condition(5), Condition::country);
    EXPECT_FALSE(SEPAViewModelChecker::condition(6));
    EXPECT_FALSE(SEPAViewModelChecker::condition(-1));
}

TEST(SEPAViewModelChecker, ExecutionOfNewPaymentsAndTemplates)
{
    PaymentRulesFixture fixture;
    const struct {
        const char *name;
        QDateTime date;
        bool payment;
        bool paymentTemplate;
    } cases[] = {
        {"early today", PaymentRulesFixture::june(11, 0), false, true},
        {"later today", PaymentRulesFixture::june(11, 23), false, true},
        {"tomorrow", PaymentRulesFixture::june(12), true, true},
        {"yesterday", PaymentRulesFixture::june(10), false, true},
        {"Saturday", PaymentRulesFixture::june(14), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PaymentViewModel payment(Value::forPayment(), fixture.document());
        payment.setExecutionDate(c.date);
        EXPECT_EQ(SEPAViewModelChecker(&payment).check(Condition::execution), c.payment);
        PaymentViewModel paymentTemplate(Value::forTemplate(), fixture.document());
        paymentTemplate.setExecutionDate(c.date);
        EXPECT_EQ(SEPAViewModelChecker(&paymentTemplate).check(Condition::execution),
                  c.paymentTemplate);
    }
}

TEST(SEPAViewModelChecker, ExecutionInAnOrderCountsFromTheDayItWasMade)
{
    PaymentRulesFixture fixture;
    auto *order = fixture.document().insert<PaymentInstruction>(u"PaymentInstruction"_s);
    auto *group = fixture.document().insert<PaymentsGroup>(u"PaymentsGroup"_s);
    ASSERT_TRUE(order && group);
    order->setCreationDate(QDateTime(QDate(2025, 6, 3), QTime(16, 30)));
    group->setInstruction(order);
    Payment *payment = fixture.payment(PaymentRulesFixture::june(3));
    payment->setPaymentGroup(group);

    // Whatever the current date: the order's own day decides.
    const struct {
        QDateTime date;
        bool expected;
    } cases[] = {
        {QDateTime(QDate(2025, 6, 2), QTime(23, 0)), false},
        {QDateTime(QDate(2025, 6, 3), QTime(1, 0)), true},
        {PaymentRulesFixture::june(4), true},
        {PaymentRulesFixture::june(11, 9), true},
        {PaymentRulesFixture::june(7), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        PaymentViewModel model(Value::forPayment(payment), fixture.document());
        model.setExecutionDate(c.date);
        EXPECT_EQ(SEPAViewModelChecker(&model).check(Condition::execution), c.expected);
    }

    // An order without a date treats the payment as a new one.
    order->setCreationDate(std::nullopt);
    PaymentViewModel model(Value::forPayment(payment), fixture.document());
    model.setExecutionDate(PaymentRulesFixture::june(4));
    EXPECT_FALSE(SEPAViewModelChecker(&model).check(Condition::execution));
}

/// Records every announcement of a checker.
struct Announcements {
    explicit Announcements(const SEPAViewModelChecker &checker)
        : subscription(checker.isSEPA().afterChange()->add(
              [this](const ValueChange<bool> &change) { values.push_back(change.newValue); }))
    {}
    std::shared_ptr<EventSubscription<ValueChange<bool>>> subscription;
    std::vector<bool> values;
};

TEST(SEPAViewModelChecker, RechecksWhatAChangeTouchesAndAnnouncesEachTime)
{
    PaymentRulesFixture fixture;
    SEPAModel edited(fixture);
    PaymentViewModel &model = edited.model;
    SEPAViewModelChecker checker(&model);
    Announcements announced(checker);

    // An empty cache holds nothing false.
    checker.recheck(Condition::account);
    EXPECT_EQ(announced.values, std::vector<bool>{true});
    EXPECT_TRUE(checker.cache().empty());

    checker.checkAll();
    checker.observeViewModel();
    EXPECT_EQ(announced.values, std::vector<bool>(7, true));
    EXPECT_EQ(checker.cache().size(), 6u);
    EXPECT_TRUE(checker.isSEPA().value());

    announced.values.clear();
    model.setFirstNumber(u"DE88370400440532013000"_s);
    EXPECT_EQ(announced.values, (std::vector<bool>{false, false}));
    EXPECT_FALSE(checker.isSEPA().value());
    model.setFirstNumber(u"DE89370400440532013000"_s);
    EXPECT_TRUE(checker.isSEPA().value());

    announced.values.clear();
    model.setCurrencyCode(u"CHF"_s);
    model.setCurrencyCode(u"EUR"_s);
    model.setExecutionDate(PaymentRulesFixture::june(14));
    model.setExecutionDate(PaymentRulesFixture::june(12));
    model.setFee(2);
    model.setFee(3);
    model.setIsUrgent(true);
    model.setIsUrgent(true);
    model.setIsUrgent(false);
    // The date and the charges are judged, but decide nothing.
    EXPECT_EQ(announced.values,
              (std::vector<bool>{false, true, true, true, true, true, false, false, true}));
    // What no condition depends on changes nothing.
    model.setAmount(platform::Decimal(1));
    model.setTitle(u"x"_s);
    EXPECT_EQ(announced.values.size(), 9u);
}

TEST(SEPAViewModelChecker, ANewModelEndsTheObservationsOfTheOld)
{
    PaymentRulesFixture fixture;
    SEPAModel first(fixture);
    SEPAModel second(fixture);
    SEPAViewModelChecker checker(&first.model);
    checker.checkAll();
    checker.observeViewModel();
    Announcements announced(checker);

    checker.setViewModel(&second.model);
    EXPECT_TRUE(checker.cache().empty());
    first.model.setFirstNumber(u"x"_s);
    first.model.setIsUrgent(true);
    EXPECT_TRUE(announced.values.empty());

    checker.checkAll();
    checker.observeViewModel();
    announced.values.clear();
    second.model.setIsUrgent(true);
    EXPECT_EQ(announced.values, std::vector<bool>{false});

    // A checker that is gone leaves its model alone.
    {
        SEPAViewModelChecker shortLived(&first.model);
        shortLived.checkAll();
        shortLived.observeViewModel();
    }
    first.model.setFirstNumber(u"DE89370400440532013000"_s);
}

} // namespace
} // namespace tarnwick
