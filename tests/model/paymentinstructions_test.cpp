#include <support/model/documentfixture.h>

#include <model/paymentinstruction.h>
#include <model/paymentinstructions.h>
#include <model/paymentsgroup.h>

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

const QString ibanA = u"CH9300762011623852957"_s;
const QString ibanB = u"CH5604835012345678009"_s;

PaymentInstruction *orderOf(const Payment *payment)
{
    return payment->paymentGroup() ? payment->paymentGroup()->instruction() : nullptr;
}

PaymentsGroup *group(DocumentFixture &document, const char *currency,
                     const std::optional<QDateTime> &date, const char *total)
{
    auto *made = document.context->insert<PaymentsGroup>(u"PaymentsGroup"_s);
    if (currency)
        made->setCurrency(QString::fromLatin1(currency));
    made->setExecutionDate(date);
    if (total)
        made->setTotalAmount(decimal(total));
    else
        made->setTotalAmount(std::nullopt);
    return made;
}

} // namespace

TEST(PaymentInstructions, OneOrderPerAccountWithItsOwnSum)
{
    DocumentFixture document;
    DebitAccount *a = document.account(u"Salaries"_s, ibanA);
    DebitAccount *b = document.account(u"Suppliers"_s, ibanB);
    const QDateTime date = DocumentFixture::day(2025, 3, 10);
    Payment *a1 = document.payment(a, "100.10", u"CHF"_s, date);
    Payment *b1 = document.payment(b, "7", u"CHF"_s, date);
    Payment *a2 = document.payment(a, "0.05", u"EUR"_s, date);
    const QList<PaymentInstruction *> orders =
        makePaymentInstructions({a1, b1, a2}, *document.context, false);
    ASSERT_EQ(orders.size(), 2);
    PaymentInstruction *orderA = orderOf(a1);
    PaymentInstruction *orderB = orderOf(b1);
    ASSERT_TRUE(orderA && orderB);
    EXPECT_NE(orderA, orderB);
    EXPECT_EQ(orderOf(a2), orderA);
    EXPECT_EQ(orderA->name(), u"Salaries"_s);
    EXPECT_EQ(orderA->debitAccount(), a);
    EXPECT_EQ(orderA->sum(), decimal("100.15"));
    EXPECT_EQ(orderB->sum(), decimal("7"));
    EXPECT_EQ(orderA->payments().size(), 2);
}

TEST(PaymentInstructions, LaterDateFirstThenSmallerTotal)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, ibanA);
    const QDateTime march10 = DocumentFixture::day(2025, 3, 10);
    const QDateTime march12 = DocumentFixture::day(2025, 3, 12);
    Payment *chf10 = document.payment(account, "5", u"CHF"_s, march10);
    Payment *chf12 = document.payment(account, "500", u"CHF"_s, march12);
    Payment *eur12 = document.payment(account, "50", u"EUR"_s, march12);
    const auto orders = makePaymentInstructions({chf10, chf12, eur12}, *document.context, false);
    ASSERT_EQ(orders.size(), 1);
    const QList<PaymentsGroup *> childs = orders.first()->childs();
    ASSERT_EQ(childs.size(), 3);
    EXPECT_EQ(childs.at(0), eur12->paymentGroup());
    EXPECT_EQ(childs.at(1), chf12->paymentGroup());
    EXPECT_EQ(childs.at(2), chf10->paymentGroup());

    PaymentsGroup *big = group(document, "CHF", march10, "100");
    PaymentsGroup *small = group(document, "CHF", march10, "20");
    EXPECT_TRUE(groupIsOrderedBefore(*small, *big));
    EXPECT_FALSE(groupIsOrderedBefore(*big, *small));
    EXPECT_EQ(compareGroups(*small, *big), GroupComparison::ascending);
    EXPECT_EQ(compareGroups(*big, *small), GroupComparison::descending);
    EXPECT_EQ(compareGroups(*big, *big), GroupComparison::same);
    PaymentsGroup *bare = group(document, "CHF", std::nullopt, nullptr);
    EXPECT_FALSE(groupIsOrderedBefore(*bare, *big));
    EXPECT_EQ(compareGroups(*bare, *big), GroupComparison::ascending);
}

TEST(PaymentInstructions, AccountsSharingANumberShareGroups)
{
    DocumentFixture document;
    DebitAccount *first = document.account(u"First"_s, ibanA);
    DebitAccount *second = document.account(u"Second"_s, ibanA);
    const QDateTime date = DocumentFixture::day(2025, 3, 10);
    Payment *p1 = document.payment(first, "1", u"CHF"_s, date);
    Payment *p2 = document.payment(second, "2", u"CHF"_s, date);
    const auto orders = makePaymentInstructions({p1, p2}, *document.context, false);
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders.first()->debitAccount(), first);
    EXPECT_EQ(p1->paymentGroup(), p2->paymentGroup());
}

TEST(PaymentInstructions, ExpressGroupJoinsTheAccountsOrder)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, ibanA, 1);
    Payment *today = document.payment(account, "1", u"CHF"_s, DocumentFixture::day(2025, 1, 31));
    Payment *later = document.payment(account, "2", u"CHF"_s, DocumentFixture::day(2025, 2, 5));
    const auto orders = makePaymentInstructions({today, later}, *document.context, true);
    ASSERT_EQ(orders.size(), 1);
    ASSERT_EQ(orders.first()->childs().size(), 2);
    EXPECT_EQ(today->paymentGroup()->rawInstructionPriority(), 2);
    EXPECT_EQ(later->paymentGroup()->rawInstructionPriority(), 0);
}

TEST(PaymentInstructions, RegroupMovesAPaymentToANewGroupAndBack)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, ibanA);
    const QDateTime march10 = DocumentFixture::day(2025, 3, 10);
    const QDateTime march12 = DocumentFixture::day(2025, 3, 12);
    Payment *stays = document.payment(account, "30", u"CHF"_s, march10);
    Payment *moves = document.payment(account, "12.5", u"CHF"_s, march10);
    Payment *other = document.payment(account, "8", u"EUR"_s, march10);
    const auto orders = makePaymentInstructions({stays, moves, other}, *document.context, false);
    ASSERT_EQ(orders.size(), 1);
    PaymentInstruction *order = orders.first();
    PaymentsGroup *old = stays->paymentGroup();
    EXPECT_EQ(old->totalAmount(), decimal("42.5"));
    EXPECT_EQ(order->sum(), decimal("50.5"));

    moves->setExecutionDate(DocumentFixture::day(2025, 3, 20));
    regroupPaymentsInInstructions({moves}, *document.context);
    PaymentsGroup *made = moves->paymentGroup();
    ASSERT_NE(made, old);
    EXPECT_TRUE(made->id()->startsWith(u"BLVL-3-"_s));
    EXPECT_EQ(made->totalAmount(), decimal("12.5"));
    EXPECT_EQ(old->totalAmount(), decimal("30"));
    EXPECT_EQ(old->payments(), QList<Payment *>{stays});
    // The refresh sorted the order again: the new, later group first.
    ASSERT_EQ(order->childs().size(), 3);
    EXPECT_EQ(order->childs().first(), made);

    moves->setExecutionDate(march10);
    regroupPaymentsInInstructions({moves}, *document.context);
    EXPECT_EQ(moves->paymentGroup(), old);
    EXPECT_EQ(old->payments(), (QList<Payment *>{stays, moves}));
    EXPECT_TRUE(made->isDeleted());
    EXPECT_EQ(order->childs().size(), 2);
    EXPECT_EQ(old->totalAmount(), decimal("42.5"));
    ASSERT_TRUE(document.context->save());
}

TEST(PaymentInstructions, RegroupKeepsTheSumOfTheOrder)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, ibanA);
    const QDateTime date = DocumentFixture::day(2025, 3, 10);
    Payment *a = document.payment(account, "10", u"CHF"_s, date);
    Payment *b = document.payment(account, "20", u"CHF"_s, date);
    const auto orders = makePaymentInstructions({a, b}, *document.context, false);
    ASSERT_EQ(orders.size(), 1);
    b->setAmount(decimal("25"));
    b->setExecutionDate(DocumentFixture::day(2025, 3, 11));
    regroupPaymentsInInstructions({b}, *document.context);
    EXPECT_EQ(orders.first()->sum(), decimal("35"));
    movePaymentsToTrash({a}, *document.context);
    EXPECT_EQ(orders.first()->sum(), decimal("25"));
}

TEST(PaymentInstructions, RegroupedExpressPaymentKeepsItsPriority)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, ibanA, 1);
    Payment *payment = document.payment(account, "1", u"CHF"_s, DocumentFixture::day(2025, 1, 31));
    Payment *partner = document.payment(account, "2", u"CHF"_s, DocumentFixture::day(2025, 1, 31));
    makePaymentInstructions({payment, partner}, *document.context, true);
    PaymentsGroup *express = payment->paymentGroup();
    ASSERT_EQ(express->rawInstructionPriority(), 2);

    payment->setCurrency(u"EUR"_s);
    regroupPaymentsInInstructions({payment}, *document.context);
    PaymentsGroup *made = payment->paymentGroup();
    ASSERT_NE(made, express);
    EXPECT_EQ(made->rawInstructionPriority(), 2);
    EXPECT_EQ(made->groupKey(), payment->groupKey(true));
    // A second regroup finds the payment in the right group and leaves it there.
    regroupPaymentsInInstructions({payment}, *document.context);
    EXPECT_EQ(payment->paymentGroup(), made);
}

TEST(PaymentInstructions, TrashDeletesEmptiedGroupAndOrder)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, ibanA);
    Payment *payment = document.payment(account, "1", u"CHF"_s, DocumentFixture::day(2025, 3, 10));
    const auto orders = makePaymentInstructions({payment}, *document.context, false);
    ASSERT_EQ(orders.size(), 1);
    PaymentsGroup *group = payment->paymentGroup();
    payment->setEndToEndID(u"E2E"_s);
    payment->setDebitAccount(nullptr);
    movePaymentsToTrash({payment}, *document.context);
    EXPECT_FALSE(payment->isActive());
    EXPECT_FALSE(payment->id().has_value());
    EXPECT_FALSE(payment->endToEndID().has_value());
    EXPECT_EQ(payment->paymentGroup(), nullptr);
    EXPECT_TRUE(group->isDeleted());
    EXPECT_TRUE(orders.first()->isDeleted());
    EXPECT_EQ(payment->debitAccount(), account);
    EXPECT_EQ(payment->listGroup(), SidebarGroup::trash);

    Payment *loose = document.payment(account, "2", u"CHF"_s, std::nullopt);
    loose->setEndToEndID(u"E2E"_s);
    loose->setId(u"X"_s);
    movePaymentsToTrash({loose}, *document.context);
    EXPECT_FALSE(loose->isActive());
    EXPECT_FALSE(loose->id().has_value());
    EXPECT_FALSE(loose->endToEndID().has_value());
    ASSERT_TRUE(document.context->save());
}

TEST(PaymentInstructions, SortByCurrencyIsStableAndIgnoresCase)
{
    DocumentFixture document;
    PaymentsGroup *eur = group(document, "eur", std::nullopt, nullptr);
    PaymentsGroup *chfUpper = group(document, "CHF", std::nullopt, nullptr);
    PaymentsGroup *chfLower = group(document, "chf", std::nullopt, nullptr);
    PaymentsGroup *aud = group(document, "Aud", std::nullopt, nullptr);
    QList<PaymentsGroup *> groups = {eur, chfUpper, chfLower, aud};
    sortGroupsByCurrency(groups);
    EXPECT_EQ(groups, (QList<PaymentsGroup *>{aud, chfUpper, chfLower, eur}));

    // A group without currency moves past none and none moves past it.
    PaymentsGroup *none = group(document, nullptr, std::nullopt, nullptr);
    QList<PaymentsGroup *> withGap = {eur, none, aud};
    sortGroupsByCurrency(withGap);
    EXPECT_EQ(withGap, (QList<PaymentsGroup *>{eur, none, aud}));
}

// The bank takes a repeated identifier for a repeated order; orders made back to back, within
// one hundredth of a second, must not share one.
TEST(PaymentInstructions, IdentifiersStayUniqueAcrossOrdersMadeBackToBack)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Suppliers"_s, ibanA);
    const QDateTime date = DocumentFixture::day(2025, 3, 10);
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        Payment *payment = document.payment(account, "10", u"CHF"_s, date);
        makePaymentInstructions({payment}, *document.context, false);
        const QString group = payment->paymentGroup()->id().value_or(QString());
        const QString own = payment->id().value_or(QString());
        EXPECT_FALSE(seen.contains(group)) << group.toStdString();
        EXPECT_FALSE(seen.contains(own)) << own.toStdString();
        seen.insert(group);
        seen.insert(own);
    }
}
