#include "mainwindowfixture.h"

#include <mainwindow/mainpagealertfactory.h>
#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/paymentsgroupsviewcontroller.h>
#include <mainwindow/paymentslistviewcontroller.h>
#include <mainwindow/paymentstablemodel.h>
#include <ui/menufactory.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <platform/clock.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

/// A shown main window over an in-memory document with an undo manager; its sheets are
/// recorded and answered with the first button unless a test says otherwise.
class MainPageActionsTest : public test::MainPageTest {
protected:
    void SetUp() override
    {
        platform::Clock::pinNow(QDateTime(QDate(2024, 3, 31), QTime(8, 15), QTimeZone::utc()));
        ASSERT_NO_FATAL_FAILURE(openDocument());
        account = debitAccount(u"Hauptkonto"_s);
    }

    Payment *payment(const QString &title) { return duePayment(title, account); }

    void openWindow()
    {
        window = std::make_unique<MainPageWindowController>();
        window->setPaymentOpener([this](Payment *opened) { openedPayments.append(opened); });
        window->setAlertPresenter(
            [this](const AlertDescription &alert, MainPageAlertFactory::Completion completion) {
                alerts.append(alert);
                if (confirms)
                    completion();
            });
        show(*window);
    }

    PaymentsListViewController &list() const { return *window->listController(); }

    static QStringList titles(const QMenu &menu)
    {
        QStringList texts;
        for (const QAction *item : menu.actions())
            texts.append(item->text());
        return texts;
    }

    DebitAccount *account = nullptr;
    QList<Payment *> openedPayments;
    QList<AlertDescription> alerts;
    bool confirms = true;
};

TEST_F(MainPageActionsTest, RemovingOpenPaymentsIsOneNamedStepThatUndoBringsBack)
{
    Payment *rent = payment(u"Miete"_s);
    Payment *power = payment(u"Strom"_s);
    openWindow();
    select({rent, power});
    window->toolbarAction(u"removeAction"_s)->trigger();
    settle();

    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(rent->isActive());
    EXPECT_FALSE(power->isActive());
    EXPECT_EQ(list().model()->rowCount(), 0);
    EXPECT_EQ(undo.undoActionName(), text("general.menu.payments.delete.undo_title"));
    undo.undo();
    settle();
    EXPECT_TRUE(rent->isActive());
    EXPECT_TRUE(power->isActive());
    EXPECT_EQ(list().model()->rowCount(), 2);
}

TEST_F(MainPageActionsTest, DeleteUndoRedoThenUndoAgainBringsThePaymentsBackUnderTheStepsName)
{
    Payment *rent = payment(u"Miete"_s);
    Payment *power = payment(u"Strom"_s);
    openWindow();
    select({rent, power});
    window->toolbarAction(u"removeAction"_s)->trigger();
    settle();
    const QString deleted = text("general.menu.payments.delete.undo_title");
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(undo.undo()) << round;
        settle();
        EXPECT_EQ(list().model()->rowCount(), 2) << round;
        EXPECT_EQ(undo.redoActionName(), deleted) << round;
        EXPECT_FALSE(undo.canUndo()) << round;
        ASSERT_TRUE(undo.redo()) << round;
        settle();
        EXPECT_EQ(list().model()->rowCount(), 0) << round;
        EXPECT_EQ(undo.undoActionName(), deleted) << round;
        EXPECT_FALSE(undo.canRedo()) << round;
    }
}

TEST_F(MainPageActionsTest, PreparedPaymentsAskBeforeTheTrashAndTrashPaymentsBeforeTheEnd)
{
    Payment *open = payment(u"Offen"_s);
    Payment *sent = payment(u"Versandt"_s);
    sent->setInArchive(true);
    openWindow();

    confirms = false;
    window->remove({open, sent});
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first(), MainPageAlertFactory::deletePreparedAlert(false));
    EXPECT_TRUE(open->isActive());

    confirms = true;
    window->remove({open, sent});
    EXPECT_FALSE(open->isActive());
    EXPECT_FALSE(sent->isActive());
    settle();
    ASSERT_TRUE(undo.canUndo());

    // Both now lie in the trash: removing them again deletes them for good, and no earlier
    // step may bring half of them back.
    window->remove({open, sent});
    ASSERT_EQ(alerts.size(), 3);
    EXPECT_EQ(alerts.last(), MainPageAlertFactory::removeAlert());
    EXPECT_TRUE(open->isDeleted());
    EXPECT_TRUE(sent->isDeleted());
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(MainPageActionsTest, RestoringAlternatesWithUndoAndLeavesActivePaymentsAlone)
{
    Payment *trashed = payment(u"Alt"_s);
    trashed->setIsActive(false);
    Payment *open = payment(u"Offen"_s);
    openWindow();

    window->recover({trashed, open});
    EXPECT_TRUE(trashed->isActive());
    EXPECT_EQ(undo.undoActionName(), text("general.menu.payments.recover.undo_title"));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(undo.undo());
        EXPECT_FALSE(trashed->isActive());
        EXPECT_TRUE(open->isActive());
        ASSERT_TRUE(undo.redo());
        EXPECT_TRUE(trashed->isActive());
    }
}

TEST_F(MainPageActionsTest, ViewShowSidebarHidesAndShowsTheGroupsAndSaysWhichItWillDo)
{
    openWindow();
    MenuDispatcher dispatcher;
    dispatcher.setWindowTarget([this]() -> MenuTarget * { return window.get(); });
    QMenuBar *bar = MenuFactory::makeMenuBar(window.get(), dispatcher);
    QAction *sidebar = bar->findChild<QAction *>(u"toggleSidebar"_s);
    ASSERT_NE(sidebar, nullptr);
    auto *view = qobject_cast<QMenu *>(sidebar->parent());
    ASSERT_NE(view, nullptr);
    QWidget *groups = window->groupsController();
    for (const bool shown : {true, false, true}) {
        Q_EMIT view->aboutToShow();
        EXPECT_TRUE(sidebar->isEnabled());
        EXPECT_EQ(groups->isVisible(), shown);
        EXPECT_EQ(sidebar->text(), text(shown ? "general.menu.view.hide_sidebar"
                                              : "general.menu.view.show_sidebar"));
        sidebar->trigger();
    }
    EXPECT_FALSE(groups->isVisible());
}

TEST_F(MainPageActionsTest, TheContextMenuFitsTheClickedPayments)
{
    Payment *open = payment(u"Offen"_s);
    Payment *sent = payment(u"Versandt"_s);
    sent->setInArchive(true);
    Payment *trashed = payment(u"Alt"_s);
    trashed->setIsActive(false);
    openWindow();
    list().setPredicate(std::nullopt);
    ASSERT_EQ(list().model()->rowCount(), 3);

    // A click outside the selection works on that row alone.
    select({open, sent});
    std::unique_ptr<QMenu> menu(window->buildContextMenu(list().model()->row(trashed)));
    EXPECT_EQ(
        titles(*menu),
        (QStringList{text("general.button.create"), text("payments.duplicate"),
                     text("payment_instructions.print"), text("payments.name_button.view"),
                     text("payments.recovery_from_trash"), text("general.menu.edit.delete")}));

    // On the mixed selection: no view or restore, and edit only for one payment.
    menu.reset(window->buildContextMenu(list().model()->row(sent)));
    EXPECT_EQ(titles(*menu),
              (QStringList{text("general.button.create"), text("payments.duplicate"),
                           text("payment_instructions.print"), text("general.button.edit"),
                           text("changing_date.title"), text("general.menu.edit.delete")}));
    EXPECT_FALSE(menu->actions().at(3)->isEnabled());

    menu.reset(window->buildContextMenu(-1));
    EXPECT_EQ(titles(*menu), QStringList{text("general.button.create")});

    // The menu items follow the same rules.
    select({trashed});
    EXPECT_EQ(window->validate(u"restore"_s, 0), true);
    select({trashed, open});
    EXPECT_EQ(window->validate(u"restore"_s, 0), false);
    EXPECT_EQ(window->validate(u"newPayment"_s, 0), std::nullopt);
}

TEST_F(MainPageActionsTest, APreparedPaymentOpensOnlyAfterTheSheet)
{
    Payment *open = payment(u"Offen"_s);
    Payment *sent = payment(u"Versandt"_s);
    sent->setInArchive(true);
    openWindow();

    window->open(open);
    EXPECT_EQ(openedPayments, QList<Payment *>{open});
    confirms = false;
    window->open(sent);
    EXPECT_EQ(alerts, QList<AlertDescription>{MainPageAlertFactory::editPreparedAlert()});
    settle();
    EXPECT_EQ(openedPayments.size(), 1);
    confirms = true;
    window->open(sent);
    EXPECT_EQ(openedPayments.size(), 1);
    settle();
    EXPECT_EQ(openedPayments, (QList<Payment *>{open, sent}));
}

TEST_F(MainPageActionsTest, DuplicatesAppearInTheList)
{
    Payment *rent = payment(u"Miete"_s);
    openWindow();
    select({rent});
    ASSERT_TRUE(window->perform(u"duplicatePayment"_s));
    settle();
    ASSERT_EQ(list().model()->rowCount(), 2);
    for (const Payment *listed : list().arrangedPayments())
        EXPECT_EQ(listed->title(), u"Miete"_s);
}

TEST(MainPageAlertFactory, OnlyTheFirstButtonCompletesAndKeysDoNotAnswer)
{
    QWidget parent;
    int completed = 0;
    MainPageAlertFactory::show(&parent, MainPageAlertFactory::removeAlert(),
                               [&completed] { ++completed; });
    auto *box = parent.findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->isVisible());
    box->buttons().at(1)->click();
    EXPECT_EQ(completed, 0);

    MainPageAlertFactory::show(&parent, MainPageAlertFactory::removeAlert(),
                               [&completed] { ++completed; });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    box = parent.findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    box->buttons().at(0)->click();
    EXPECT_EQ(completed, 1);
}

} // namespace
} // namespace tarnwick
