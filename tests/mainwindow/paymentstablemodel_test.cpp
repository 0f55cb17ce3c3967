#include "mainwindowfixture.h"

#include <mainwindow/paymentslistviewcontroller.h>
#include <mainwindow/paymentstablemodel.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QItemSelectionModel>
#include <QRandomGenerator>
#include <QTableView>
#include <QTimer>

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using platform::SortDescriptor;

/// The new payments' list over an in-memory document, as the main window shows it.
class PaymentsTableModelTest : public test::InMemoryDocumentTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openDocument(false));
        accounts = {debitAccount(u"Nord"_s), debitAccount(u"Süd"_s)};
    }

    void TearDown() override
    {
        list.reset();
        test::InMemoryDocumentTest::TearDown();
    }

    DebitAccount *debitAccount(const QString &name)
    {
        DebitAccount *made = DebitAccount::create(*context);
        made->setName(name);
        made->setIsDone(true);
        return made;
    }

    Payment *payment(const QString &title, int day, const QString &currency, int account)
    {
        Payment *made = Payment::insertNew(*context);
        made->setTitle(title);
        made->setAmount(platform::Decimal(10 + day));
        made->setCurrency(currency);
        made->setDebitAccount(accounts.at(account));
        made->setExecutionDate(QDateTime(QDate(2024, 4, day), QTime(0, 0)));
        return made;
    }

    void showList()
    {
        list = std::make_unique<PaymentsListViewController>();
        list->setManagedObjectContext(context.get());
        list->setPredicate(Payment::predicate(SidebarGroup::payments));
        list->show();
        settle();
    }

    /// What a model that sorts the listed payments afresh shows, given them in reverse.
    QList<Payment *> freshlySorted() const
    {
        PaymentsTableModel fresh;
        fresh.setSortDescriptors(list->model()->sortDescriptors());
        QList<Payment *> payments = list->model()->payments();
        std::reverse(payments.begin(), payments.end());
        fresh.setPayments(payments);
        return fresh.payments();
    }

    QList<DebitAccount *> accounts;
    std::unique_ptr<PaymentsListViewController> list;
};

// Turn by turn, payments change their keys and other values, their accounts change names, and
// payments come, leave and come back; after each turn the list holds the new payments in the
// order a fresh sort gives, ties included, and a selected row stays with its payment.
TEST_F(PaymentsTableModelTest, MergedTurnsListAsAFreshSort)
{
    using C = SortDescriptor::Comparison;
    const QList<QList<SortDescriptor>> orders = {
        {},
        {{u"currency"_s, true, C::CodePoint}},
        {{u"executionDate"_s, false, C::CodePoint}},
        {{u"debitAccount.name"_s, true, C::CodePoint}},
        {{u"title"_s, true, C::LocalizedCaseInsensitive}, {u"amount"_s, false, C::CodePoint}},
    };
    const QStringList titles = {u"Miete"_s, u"miete"_s, u"Strom"_s, u"Wasser"_s};
    const QStringList currencies = {u"CHF"_s, u"EUR"_s};
    for (qsizetype order = 0; order < orders.size(); ++order) {
        SCOPED_TRACE(order);
        ASSERT_NO_FATAL_FAILURE(openDocument(false));
        accounts = {debitAccount(u"Nord"_s), debitAccount(u"Süd"_s)};
        // Few distinct keys, so that most payments tie with others.
        QList<Payment *> all;
        for (int i = 0; i < 40; ++i)
            all.append(payment(titles.at(i % 4), 1 + i % 3, currencies.at(i % 2), i % 2));
        showList();
        if (!orders.at(order).isEmpty())
            list->model()->setSortDescriptors(orders.at(order));
        QAbstractItemModelTester tester(list->model(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_EQ(list->model()->payments(), freshlySorted());
        Payment *selected = list->model()->payment(7);
        list->tableView()->selectionModel()->select(
            list->model()->index(7, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);

        // Until it leaves the list: one that comes back is not selected again.
        bool stillSelected = true;
        QRandomGenerator random(87);
        for (int turn = 0; turn < 60; ++turn) {
            SCOPED_TRACE(turn);
            // From one change a turn to many: the list walks its rows for more than a few.
            const int changes = turn % 3 == 0 ? 1 : 1 + int(random.bounded(12));
            for (int change = 0; change < changes; ++change) {
                Payment *target = all.at(random.bounded(int(all.size())));
                switch (random.bounded(9)) {
                case 0:
                    target->setTitle(titles.at(random.bounded(4)));
                    break;
                case 1:
                    target->setExecutionDate(
                        QDateTime(QDate(2024, 4, 1 + int(random.bounded(3))), QTime(0, 0)));
                    break;
                case 2:
                    target->setAmount(platform::Decimal(int(random.bounded(50))));
                    break;
                case 3:
                    target->setCurrency(currencies.at(random.bounded(2)));
                    break;
                case 4:
                    target->setDebitAccount(accounts.at(random.bounded(2)));
                    break;
                case 5:
                    target->setIsActive(!target->isActive());
                    break;
                case 6:
                    all.append(payment(titles.at(random.bounded(4)), 1 + int(random.bounded(3)),
                                       currencies.at(random.bounded(2)), 0));
                    break;
                case 7:
                    if (target != selected) {
                        all.removeOne(target);
                        context->deleteObject(target);
                    }
                    break;
                case 8:
                    // A key the rows reach through a relationship.
                    accounts.at(random.bounded(2))->setName(titles.at(random.bounded(4)));
                    break;
                }
            }
            if (turn % 10 == 9) {
                ASSERT_TRUE(context->save());
            }
            settle();
            ASSERT_EQ(list->model()->payments(), freshlySorted());
            for (Payment *shown : list->model()->payments())
                ASSERT_EQ(list->model()->row(shown), list->model()->payments().indexOf(shown));
            stillSelected = stillSelected && selected->isActive();
            if (stillSelected) {
                EXPECT_EQ(list->selectedPayments(), QList<Payment *>{selected});
            }
        }
        list.reset();
    }
}

// Payments with equal keys are listed in the order of their numbers (none first), then in the
// order they were made, whatever order they were changed in.
TEST_F(PaymentsTableModelTest, EqualKeysListByNumberThenCreation)
{
    Payment *first = payment(u"Miete"_s, 2, u"CHF"_s, 0);
    Payment *second = payment(u"Miete"_s, 2, u"CHF"_s, 0);
    Payment *third = payment(u"Miete"_s, 2, u"CHF"_s, 0);
    Payment *numbered = payment(u"Miete"_s, 2, u"CHF"_s, 0);
    numbered->setId(u"A-1"_s);
    Payment *later = payment(u"Miete"_s, 3, u"CHF"_s, 0);
    showList();
    QAbstractItemModelTester tester(list->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(list->model()->payments(), (QList<Payment *>{later, first, second, third, numbered}));

    // Changed values other than keys keep the rows; a key changed back returns the row to its
    // place among its equals.
    first->setAmount(platform::Decimal(99));
    settle();
    EXPECT_EQ(list->model()->payments(), (QList<Payment *>{later, first, second, third, numbered}));
    first->setTitle(u"Zins"_s);
    settle();
    EXPECT_EQ(list->model()->payments(), (QList<Payment *>{later, second, third, numbered, first}));
    first->setTitle(u"Miete"_s);
    settle();
    EXPECT_EQ(list->model()->payments(), (QList<Payment *>{later, first, second, third, numbered}));
    ASSERT_TRUE(context->save());
    list->model()->setSortDescriptors({{u"currency"_s, true}});
    EXPECT_EQ(list->model()->payments(), (QList<Payment *>{first, second, third, later, numbered}));

    // Two neighbours that change places between the same rows around them.
    list->model()->setSortDescriptors({{u"title"_s, true}});
    const QList<Payment *> lettered = {later, first, second, third, numbered};
    for (qsizetype i = 0; i < lettered.size(); ++i)
        lettered.at(i)->setTitle(QString(QChar(char16_t(u'A' + i))));
    settle();
    EXPECT_EQ(list->model()->payments(), lettered);
    second->setTitle(u"Bz"_s);
    third->setTitle(u"Bb"_s);
    settle();
    EXPECT_EQ(list->model()->payments(), (QList<Payment *>{later, first, third, second, numbered}));
}

// The totals bar follows amounts and currencies, of stored payments (whose previous values the
// change holds) and of new ones not saved yet (which note none).
TEST_F(PaymentsTableModelTest, TheTotalsFollowAmountsAndCurrencies)
{
    Payment *stored = payment(u"Miete"_s, 2, u"CHF"_s, 0);
    ASSERT_TRUE(context->save());
    showList();
    Payment *unsaved = payment(u"Strom"_s, 3, u"CHF"_s, 1);
    settle();
    const auto shownTotals = [this] {
        return paymentsTotalsText(text("total_status_bar.totals"), list->arrangedPayments());
    };
    const QString before = list->totalsLabel()->text();
    EXPECT_EQ(before, shownTotals());
    const std::function<void()> changes[] = {
        [&] { stored->setAmount(platform::Decimal(40)); },
        [&] { unsaved->setAmount(platform::Decimal(50)); },
        [&] { stored->setTitle(u"Zins"_s); },
        [&] { unsaved->setCurrency(u"EUR"_s); },
        [&] { stored->setCurrency(u"EUR"_s); },
    };
    QStringList shown = {before};
    for (const auto &change : changes) {
        change();
        settle();
        EXPECT_EQ(list->totalsLabel()->text(), shownTotals());
        shown.append(list->totalsLabel()->text());
    }
    // Each change of an amount or currency showed in the bar.
    EXPECT_EQ(QSet<QString>(shown.cbegin(), shown.cend()).size(), 5);
}

// The first list read in pieces shows what a list read at once shows, in the same order and with
// the same totals, once it is in; events are answered between its pieces, and it tells once that
// it is in. A row chosen and a payment made while it is read are in the list it ends with.
TEST_F(PaymentsTableModelTest, AListReadInPiecesEndsAsAListReadAtOnce)
{
    for (int i = 0; i < 40; ++i)
        payment(u"Zahlung %1"_s.arg(i % 7), 1 + i % 5, i % 3 == 0 ? u"EUR"_s : u"CHF"_s, i % 2);
    ASSERT_TRUE(context->save());
    showList();
    const QList<Payment *> atOnce = list->arrangedPayments();
    const QString atOnceTotals = list->totalsLabel()->text();
    ASSERT_EQ(atOnce.size(), 40);

    const auto readInPieces = [this](const std::function<void()> &meanwhile) {
        list = std::make_unique<PaymentsListViewController>();
        list->setLoadsInSteps(true);
        // A piece a turn, whatever the machine's speed.
        list->setLoadSlice(std::chrono::milliseconds(0));
        int loaded = 0;
        QObject::connect(list.get(), &PaymentsListViewController::loaded, [&loaded] { ++loaded; });
        list->setManagedObjectContext(context.get());
        list->setPredicate(Payment::predicate(SidebarGroup::payments));
        int turnsWhileLoading = 0;
        QTimer turns;
        QObject::connect(&turns, &QTimer::timeout, [&] {
            if (list->isLoading() && ++turnsWhileLoading == 2 && meanwhile)
                meanwhile();
        });
        turns.start(0);
        EXPECT_TRUE(list->isLoading());
        EXPECT_EQ(list->model()->rowCount(), 0);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !list->isLoading(); }, 120000));
        settle();
        if (!meanwhile) {
            EXPECT_GT(turnsWhileLoading, 3);
        }
        EXPECT_EQ(loaded, 1);
    };
    readInPieces({});
    EXPECT_EQ(list->arrangedPayments(), atOnce);
    EXPECT_EQ(list->totalsLabel()->text(), atOnceTotals);

    // Another row, and a payment not saved yet, while the pieces run.
    Payment *unsaved = nullptr;
    readInPieces([&] {
        list->setPredicate(Payment::predicate(SidebarGroup::payments));
        unsaved = payment(u"Neu"_s, 6, u"CHF"_s, 0);
    });
    ASSERT_NE(unsaved, nullptr);
    QList<Payment *> expected = atOnce;
    expected.prepend(unsaved);
    EXPECT_EQ(list->arrangedPayments(), expected);
    EXPECT_EQ(list->totalsLabel()->text(),
              paymentsTotalsText(text("total_status_bar.totals"), expected));
    // Later lists are read at once.
    list->setPredicate(Payment::predicate(SidebarGroup::trash));
    EXPECT_FALSE(list->isLoading());
    EXPECT_EQ(list->model()->rowCount(), 0);
    list->setPredicate(Payment::predicate(SidebarGroup::payments));
    EXPECT_FALSE(list->isLoading());
    EXPECT_EQ(list->arrangedPayments(), expected);
}

} // namespace
} // namespace tarnwick
