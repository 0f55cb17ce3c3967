#include <support/model/documentfixture.h>

#include <model/paymentgrouping.h>
#include <model/paymentsgroup.h>

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

const QString ibanA = u"CH9300762011623852957"_s;

QStringList creditorsOf(const PaymentsGroup &group)
{
    QStringList names;
    for (const Payment *payment : group.payments())
        names.append(payment->creditorAddress()->name().value_or(QString()));
    return names;
}

} // namespace

TEST(PaymentGrouping, KeyOfAPaymentAndOfItsGroup)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, ibanA);
    Payment *payment = document.payment(account, "10", u"CHF"_s, DocumentFixture::day(2025, 1, 31));
    EXPECT_EQ(payment->groupKey(false),
              u"chf_2025-01-31_false_another_CH9300762011623852957_NORMAL_0"_s);
    payment->setRawType(1);
    EXPECT_EQ(payment->groupKey(true),
              u"chf_2025-01-31_false_another_CH9300762011623852957_HIGH_1"_s);

    Payment *undated = document.payment(nullptr, "10", u"EUR"_s, std::nullopt);
    undated->setRawType(5);
    EXPECT_EQ(undated->groupKey(false), u"eur__false_foreignSEPA__NORMAL_0"_s);

    const QList<PaymentsGroup *> groups =
        groupPayments({payment, undated}, *document.context, false);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.at(0)->groupKey(), payment->groupKey(false));
    EXPECT_EQ(groups.at(1)->groupKey(), undated->groupKey(false));
    EXPECT_FALSE(groups.at(1)->executionDate().has_value());
    EXPECT_TRUE(groups.at(1)->isSEPA());
    EXPECT_EQ(groups.at(1)->currency(), u"EUR"_s);
}

TEST(PaymentGrouping, IdentifiersNumberGroupsAndPaymentsInOrderOfAppearance)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, ibanA);
    const QDateTime date = DocumentFixture::day(2025, 2, 3);
    Payment *a = document.payment(account, "30", u"CHF"_s, date, u"A"_s);
    Payment *b = document.payment(account, "20", u"CHF"_s, date, u"B"_s);
    Payment *d = document.payment(account, "5", u"EUR"_s, date, u"D"_s);
    Payment *c = document.payment(account, "10", u"CHF"_s, date, u"C"_s);
    const QList<PaymentsGroup *> groups = groupPayments({a, b, d, c}, *document.context, false);
    ASSERT_EQ(groups.size(), 2);
    // One stamp for the run: the pinned moment, or the next hundredth of a second no earlier
    // run of this process stamped.
    const QString stamp = groups.at(0)->id().value_or(QString()).mid(7);
    EXPECT_EQ(stamp.size(), 14);
    EXPECT_GE(stamp, u"25013114250735"_s);
    EXPECT_EQ(groups.at(0)->id(), u"BLVL-1-"_s + stamp);
    EXPECT_EQ(groups.at(1)->id(), u"BLVL-2-"_s + stamp);
    EXPECT_EQ(a->id(), u"CLVL-1-"_s + stamp + u"-1"_s);
    EXPECT_EQ(b->id(), u"CLVL-1-"_s + stamp + u"-2"_s);
    EXPECT_EQ(c->id(), u"CLVL-1-"_s + stamp + u"-3"_s);
    EXPECT_EQ(d->id(), u"CLVL-2-"_s + stamp + u"-1"_s);
    // Inside the group the smaller amount comes first, whatever the numbers.
    EXPECT_EQ(creditorsOf(*groups.at(0)), (QStringList{u"C"_s, u"B"_s, u"A"_s}));
    EXPECT_EQ(groups.at(0)->totalAmount(), decimal("60"));
    EXPECT_EQ(groups.at(1)->totalAmount(), decimal("5"));
    EXPECT_EQ(groups.at(0)->payments().first()->paymentGroup(), groups.at(0));
}

TEST(PaymentGrouping, NewGroupTotalsStartAtZeroAndAddExactly)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, ibanA);
    const QDateTime date = DocumentFixture::day(2025, 2, 3);
    Payment *a = document.payment(account, "0.1", u"CHF"_s, date);
    Payment *b = document.payment(account, "0.2", u"CHF"_s, date);
    Payment *none = document.payment(account, nullptr, u"CHF"_s, date);
    auto *fresh = document.context->insert<PaymentsGroup>(u"PaymentsGroup"_s);
    EXPECT_EQ(fresh->totalAmount(), decimal("0"));
    const auto groups = groupPayments({a, b, none}, *document.context, false);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first()->totalAmount(), decimal("0.3"));
    EXPECT_TRUE(groupPayments({}, *document.context, false).isEmpty());
}

TEST(PaymentGrouping, OrderInsideAGroupComparesAmountsThenPlainNames)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, ibanA);
    const QDateTime date = DocumentFixture::day(2025, 2, 3);
    Payment *zeta = document.payment(account, "50", u"CHF"_s, date, u"Zeta"_s);
    Payment *beta = document.payment(account, "10", u"CHF"_s, date, u"Beta"_s);
    Payment *alpha = document.payment(account, "10", u"CHF"_s, date, u"alpha"_s);
    const auto groups = groupPayments({zeta, beta, alpha}, *document.context, false);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(creditorsOf(*groups.first()), (QStringList{u"Beta"_s, u"alpha"_s, u"Zeta"_s}));

    // Neither first: the later payment goes before the element found.
    Payment *first = document.payment(account, "7", u"EUR"_s, date);
    Payment *second = document.payment(account, "7", u"EUR"_s, date);
    EXPECT_FALSE(paymentIsOrderedBefore(*first, *second));
    EXPECT_FALSE(paymentIsOrderedBefore(*second, *first));
    const auto equal = groupPayments({first, second}, *document.context, false);
    ASSERT_EQ(equal.size(), 1);
    EXPECT_EQ(equal.first()->payments(), (QList<Payment *>{second, first}));
}

TEST(PaymentGrouping, ISRPaymentsLoseTheirSalaryMark)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, ibanA);
    const QDateTime date = DocumentFixture::day(2025, 2, 3);
    Payment *isr = document.payment(account, "10", u"CHF"_s, date);
    isr->setRawType(1);
    isr->setIsSalaryPayment(true);
    Payment *plain = document.payment(account, "20", u"CHF"_s, date);
    Payment *salary = document.payment(account, "30", u"CHF"_s, date);
    salary->setIsSalaryPayment(true);
    const auto groups = groupPayments({isr, plain, salary}, *document.context, false);
    EXPECT_FALSE(isr->isSalaryPayment());
    EXPECT_TRUE(salary->isSalaryPayment());
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(isr->paymentGroup(), plain->paymentGroup());
    EXPECT_TRUE(salary->paymentGroup()->isSalary());
}

TEST(PaymentGrouping, ExpressOnlyForTodayOnISOAccounts)
{
    DocumentFixture document;
    DebitAccount *iso = document.account(u"ISO"_s, ibanA, 1);
    DebitAccount *dta = document.account(u"DTA"_s, u"CH5604835012345678009"_s, 2);
    const QDateTime today = DocumentFixture::day(2025, 1, 31);
    const QDateTime tomorrow = DocumentFixture::day(2025, 2, 1);
    Payment *isr = document.payment(iso, "10", u"CHF"_s, today);
    isr->setRawType(1);
    Payment *iban = document.payment(iso, "20", u"CHF"_s, today);
    Payment *later = document.payment(iso, "30", u"CHF"_s, tomorrow);
    Payment *onDTA = document.payment(dta, "40", u"CHF"_s, today);
    Payment *undated = document.payment(iso, "50", u"CHF"_s, std::nullopt);
    groupPayments({isr, iban, later, onDTA, undated}, *document.context, true);

    EXPECT_EQ(isr->paymentGroup()->groupKey(), isr->groupKey(true));
    EXPECT_TRUE(isr->paymentGroup()->groupKey().endsWith(u"_HIGH_1"_s));
    EXPECT_TRUE(iban->paymentGroup()->groupKey().endsWith(u"_HIGH_0"_s));
    EXPECT_NE(isr->paymentGroup(), iban->paymentGroup());
    EXPECT_EQ(isr->paymentGroup()->rawInstructionPriority(), 2);
    for (const Payment *payment : {later, onDTA, undated}) {
        EXPECT_TRUE(payment->paymentGroup()->groupKey().endsWith(u"_NORMAL_0"_s));
        EXPECT_EQ(payment->paymentGroup()->rawInstructionPriority(), 0);
    }
}

TEST(PaymentGrouping, DebitAdviceAndBatchBookingFollowTheAccount)
{
    DocumentFixture document;
    const struct {
        qint32 accountAdvice;
        bool salary;
        GroupDebitAdvice advice;
        bool batchBooking;
    } cases[] = {
        {0, false, GroupDebitAdvice::noa, false}, {0, true, GroupDebitAdvice::noa, true},
        {1, false, GroupDebitAdvice::sia, false}, {1, true, GroupDebitAdvice::cnd, true},
        {2, false, GroupDebitAdvice::cnd, true},  {3, false, GroupDebitAdvice::cwd, true},
        {3, true, GroupDebitAdvice::cnd, true},   {7, false, GroupDebitAdvice::noa, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.accountAdvice) + (c.salary ? " salary" : ""));
        DebitAccount *account = document.account(u"A"_s, ibanA, 1, c.accountAdvice);
        Payment *payment = document.payment(account, "1", u"CHF"_s, DocumentFixture::pinnedNow());
        payment->setIsSalaryPayment(c.salary);
        PaymentsGroup *group = PaymentsGroup::create(*payment, 4, *document.context);
        EXPECT_EQ(group->debitAdvice(), c.advice);
        EXPECT_EQ(group->batchBooking(), c.batchBooking);
        EXPECT_EQ(group->id(), u"BLVL-4-25013114250735"_s);
    }
}

TEST(PaymentGrouping, DisplayTotalAmount)
{
    DocumentFixture document;
    auto *group = document.context->insert<PaymentsGroup>(u"PaymentsGroup"_s);
    group->setTotalAmount(std::nullopt);
    QLocale::setDefault(QLocale(u"en_US"_s));
    EXPECT_EQ(group->displayTotalAmount(), u"0.00"_s);
    group->setCurrency(u"CHF"_s);
    group->setTotalAmount(decimal("1234.5"));
    EXPECT_EQ(group->displayTotalAmount(), u"CHF\u00A01,234.50"_s);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    EXPECT_EQ(group->displayTotalAmount(), u"CHF\u00A01’234.50"_s);
}
