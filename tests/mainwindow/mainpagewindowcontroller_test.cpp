#include "mainwindowfixture.h"

#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/paymentlistdetailsviewcontroller.h>
#include <mainwindow/paymentsgroupsviewcontroller.h>
#include <mainwindow/paymentslistviewcontroller.h>
#include <mainwindow/paymentstablemodel.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/organisingentities.h>
#include <model/tablelayout.h>
#include <organise/createsmartfolderviewcontroller.h>
#include <model/createsmartfolderviewmodel.h>
#include <platform/clock.h>
#include <platform/decimal.h>
#include <platform/notificationcenter.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <resources/localizedstrings.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

/// A main window over an in-memory document, shown offscreen, whose payments open into a
/// list; the clock stands at 31 March 2024 10:15 in Zurich.
class MainPageWindowTest : public test::MainPageTest {
protected:
    void SetUp() override
    {
        platform::Clock::pinNow(QDateTime(QDate(2024, 3, 31), QTime(8, 15), QTimeZone::utc()));
        ASSERT_NO_FATAL_FAILURE(openDocument(false));
        account = debitAccount(u"Hauptkonto"_s);
    }

    Payment *payment(const QString &title, const char *amount, DebitAccount *from = nullptr)
    {
        Payment *made = Payment::insertNew(*context);
        made->setTitle(title);
        made->setAmount(*platform::Decimal::fromString(QString::fromLatin1(amount)));
        made->setCurrency(u"CHF"_s);
        made->setDebitAccount(from ? from : account);
        made->setExecutionDate(QDateTime(QDate(2024, 4, 2), QTime(0, 0)));
        made->setSearchString(title.toLower());
        return made;
    }

    void openWindow()
    {
        window = std::make_unique<MainPageWindowController>();
        window->setPaymentOpener([this](Payment *payment) { opened.append(payment); });
        show(*window);
    }

    PaymentsListViewController &list() const { return *window->listController(); }
    PaymentsGroupsViewController &groups() const { return *window->groupsController(); }

    QStringList listedTitles() const
    {
        QStringList titles;
        for (const Payment *listed : list().arrangedPayments())
            titles.append(listed->title().value_or(QString()));
        return titles;
    }

    QSet<QString> listedSet() const
    {
        const QStringList titles = listedTitles();
        return QSet<QString>(titles.cbegin(), titles.cend());
    }

    int rowOf(PaymentsGroupsViewController::Item::Kind kind, int skip = 0) const
    {
        const auto &items = groups().items();
        for (int row = 0; row < items.size(); ++row)
            if (items.at(row).kind == kind && skip-- == 0)
                return row;
        return -1;
    }

    void selectRows(const QList<int> &rows) const
    {
        QItemSelectionModel *selection = list().tableView()->selectionModel();
        selection->clearSelection();
        for (const int row : rows)
            selection->select(list().model()->index(row, 1),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    DebitAccount *account = nullptr;
    QList<Payment *> opened;
};

TEST_F(MainPageWindowTest, ListsTheNewPaymentsAndFollowsTheDocumentLive)
{
    Payment *rent = payment(u"Miete"_s, "1500");
    payment(u"Strom"_s, "80.50");
    payment(u"Alt"_s, "10")->setIsActive(false);
    payment(u"Versandt"_s, "20")->setInArchive(true);
    openWindow();
    QAbstractItemModelTester tester(list().model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);

    const auto selected = groups().selectedItem();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->item, PaymentsGroupsViewController::Item::ofGroup(SidebarGroup::payments));
    EXPECT_EQ(list().model()->rowCount(), 2);
    EXPECT_EQ(listedSet(), (QSet<QString>{u"Miete"_s, u"Strom"_s}));

    EXPECT_FALSE(window->detailsController()->isContentAvailable());

    // A selected row stays selected while others come and go.
    selectRows({list().model()->row(rent)});
    payment(u"Wasser"_s, "45");
    settle();
    EXPECT_EQ(list().model()->rowCount(), 3);
    EXPECT_EQ(list().selectedPayments(), QList<Payment *>{rent});
    EXPECT_EQ(window->detailsController()->details().size(), 1);

    // Into the trash it leaves the new payments, and deleted it is gone.
    rent->setIsActive(false);
    settle();
    EXPECT_EQ(list().model()->rowCount(), 2);
    EXPECT_FALSE(listedTitles().contains(u"Miete"_s));
    EXPECT_TRUE(list().selectedPayments().isEmpty());
    context->deleteObject(list().arrangedPayments().first());
    settle();
    EXPECT_EQ(list().model()->rowCount(), 1);
    EXPECT_TRUE(list().totalsLabel()->text().contains(u"1"_s));
}

TEST_F(MainPageWindowTest, AListGivenItsDocumentWhileHiddenHasItsRowsOnceTheLoopTurns)
{
    payment(u"Miete"_s, "1500");
    payment(u"Alt"_s, "10")->setIsActive(false);
    const auto titles = [](const PaymentsListViewController &shown) {
        QSet<QString> found;
        for (const Payment *listed : shown.arrangedPayments())
            found.insert(listed->title().value_or(QString()));
        return found;
    };

    PaymentsListViewController hidden;
    hidden.setManagedObjectContext(context.get());
    PaymentsListViewController shown;
    shown.setManagedObjectContext(context.get());
    shown.show();
    settle();
    EXPECT_EQ(titles(hidden), (QSet<QString>{u"Miete"_s, u"Alt"_s}));
    EXPECT_EQ(titles(shown), (QSet<QString>{u"Miete"_s, u"Alt"_s}));

    // A predicate before then is what it lists, at once and after the turn.
    PaymentsListViewController filtered;
    filtered.setManagedObjectContext(context.get());
    filtered.setPredicate(Payment::predicate(SidebarGroup::trash));
    EXPECT_EQ(titles(filtered), QSet<QString>{u"Alt"_s});
    settle();
    EXPECT_EQ(titles(filtered), QSet<QString>{u"Alt"_s});

    // In the window the sidebar's row decides as it shows.
    window = std::make_unique<MainPageWindowController>();
    window->setManagedObjectContext(context.get());
    window->show();
    EXPECT_EQ(listedSet(), QSet<QString>{u"Miete"_s});
}

TEST_F(MainPageWindowTest, TheSidebarChoosesTheListedPayments)
{
    DebitAccount *second = debitAccount(u"Zweitkonto"_s);
    payment(u"Miete"_s, "1500");
    payment(u"Zweit"_s, "5", second);
    payment(u"Alt"_s, "10")->setIsActive(false);
    Tag *tag = Tag::insertNew(*context);
    tag->setStringValue(u"Haus"_s);
    payment(u"Markiert"_s, "30")->addObject(u"tags"_s, tag);
    Payment *trashedTagged = payment(u"Markiert alt"_s, "30");
    trashedTagged->addObject(u"tags"_s, tag);
    trashedTagged->setIsActive(false);
    openWindow();
    QAbstractItemModelTester tester(groups().outlineView()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Header rows are shown but cannot be chosen; no smart folder means no folder block.
    using Kind = PaymentsGroupsViewController::Item::Kind;
    const auto &items = groups().items();
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items.at(0).kind, Kind::header);
    EXPECT_EQ(items.at(5).text, LocalizedStrings::lookup(u"general.menu.master_data.tags"_s));
    EXPECT_EQ(items.at(6), PaymentsGroupsViewController::Item::ofTag(tag));
    groups().selectRow(0);
    EXPECT_EQ(groups().selectedItem()->item.group, SidebarGroup::payments);

    groups().selectRow(3);
    EXPECT_EQ(listedTitles(), (QStringList{u"Alt"_s, u"Markiert alt"_s}));
    groups().selectRow(rowOf(Kind::tag));
    EXPECT_EQ(listedTitles(), QStringList{u"Markiert"_s});

    // Two complete accounts unfold the groups; an account row narrows its group.
    QAbstractItemModel *outline = groups().outlineView()->model();
    ASSERT_EQ(outline->rowCount(outline->index(1, 0)), 2);
    groups().selectRow(1, 1);
    EXPECT_EQ(groups().selectedItem()->account, second);
    EXPECT_EQ(listedTitles(), QStringList{u"Zweit"_s});

    // A new first tag reloads the rows; the chosen row stays.
    platform::NotificationCenter::defaultCenter().post(u"DidTagCreateNotification"_s);
    EXPECT_EQ(groups().selectedItem()->account, second);

    // A smart folder appears with its block, and lists what its conditions find.
    SmartFolder *folder = SmartFolder::insertNew(*context);
    folder->setName(u"Alles"_s);
    folder->setType(rawValue(SmartFolderMatching::all));
    settle();
    const int folderRow = rowOf(Kind::smartFolder);
    ASSERT_EQ(folderRow, 6);
    EXPECT_EQ(groups().items().at(5).text,
              LocalizedStrings::lookup(u"main_window.smart_folders.title"_s));
    groups().selectRow(folderRow);
    EXPECT_EQ(list().model()->rowCount(), 3);

    // When the account rows go, the sidebar goes back to the new payments.
    groups().selectRow(2, 0);
    second->setIsDone(false);
    settle();
    EXPECT_EQ(outline->rowCount(outline->index(1, 0)), 0);
    EXPECT_EQ(groups().selectedItem()->item,
              PaymentsGroupsViewController::Item::ofGroup(SidebarGroup::payments));
    EXPECT_EQ(list().model()->rowCount(), 3);
}

// Payments joining an account change only its list of payments, which the sidebar does not
// show, and a new tag's row leaves the chosen row as it was: it is not chosen again (which
// fetches the list anew). A renamed account, or a change of the chosen tag, is told again.
TEST_F(MainPageWindowTest, TheChosenRowIsChosenAgainOnlyWhenWhatTheSidebarShowsChanged)
{
    payment(u"Miete"_s, "1500");
    ASSERT_TRUE(context->save());
    openWindow();
    struct Counting final : PaymentsGroupsViewControllerDelegate {
        int told = 0;
        void didSelect(const PaymentsGroupsViewController::Item &, DebitAccount *) override
        {
            ++told;
        }
        std::optional<QList<Payment *>> draggedPayments(const QList<int> &, quint64) override
        {
            return std::nullopt;
        }
    } counting;
    PaymentsGroupsViewControllerDelegate *const delegate = groups().delegate();
    groups().setDelegate(&counting);

    payment(u"Strom"_s, "80");
    // A first tag brings its row; the chosen row stays what it was.
    Tag *tag = Tag::insertNew(*context);
    tag->setStringValue(u"Haus"_s);
    payment(u"Wasser"_s, "45")->addObject(u"tags"_s, tag);
    settle();
    EXPECT_EQ(groups().items().last(), PaymentsGroupsViewController::Item::ofTag(tag));
    EXPECT_EQ(counting.told, 0);
    account->setName(u"Konto"_s);
    settle();
    EXPECT_EQ(counting.told, 1);
    // The chosen tag's own change is told.
    groups().selectRow(int(groups().items().size()) - 1);
    const int told = counting.told;
    payment(u"Gas"_s, "30")->addObject(u"tags"_s, tag);
    settle();
    EXPECT_EQ(counting.told, told + 1);
    groups().setDelegate(delegate);
}

TEST_F(MainPageWindowTest, TheMenuAndTheFoldersMenuOpenTheSmartFolderSheet)
{
    registerSmartFolderScenes();
    SmartFolder *folder = SmartFolder::insertNew(*context);
    folder->setName(u"Alles"_s);
    folder->setType(rawValue(SmartFolderMatching::all));
    openWindow();
    const auto sheets = [this] {
        return window->findChildren<CreateSmartFolderViewController *>();
    };

    ASSERT_EQ(window->validate(u"createSmartFolder"_s, 0), std::optional(true));
    ASSERT_TRUE(window->perform(u"createSmartFolder"_s));
    ASSERT_EQ(sheets().size(), 1);
    EXPECT_EQ(sheets().front()->viewModel()->model(), nullptr);
    sheets().front()->dismissSheet();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    window->handleMenuEvent(folder);
    ASSERT_EQ(sheets().size(), 1);
    EXPECT_EQ(sheets().front()->viewModel()->model(), folder);
    EXPECT_EQ(sheets().front()->nameField()->text(), u"Alles"_s);
}

TEST_F(MainPageWindowTest, SearchWaitsForTheTypingAndLooksOutsideTheTrash)
{
    payment(u"Miete Haus"_s, "1500");
    payment(u"Strom"_s, "80");
    payment(u"Mietzins alt"_s, "10")->setIsActive(false);
    payment(u"Miete Garage"_s, "20")->setInArchive(true);
    openWindow();
    groups().selectRow(3);
    ASSERT_EQ(listedTitles(), QStringList{u"Mietzins alt"_s});

    QTest::keyClicks(window->searchField(), u"miet"_s);
    EXPECT_TRUE(window->searchTimer()->isActive());
    EXPECT_EQ(window->searchTimer()->interval(), 700);
    EXPECT_EQ(listedTitles(), QStringList{u"Mietzins alt"_s});

    window->searchWithField();
    EXPECT_FALSE(groups().selectedItem());
    EXPECT_EQ(listedSet(), (QSet<QString>{u"Miete Haus"_s, u"Miete Garage"_s}));

    // Choosing a row again ends the search.
    groups().selectRow(2);
    EXPECT_TRUE(window->searchField()->text().isEmpty());
    EXPECT_FALSE(window->searchTimer()->isActive());
    EXPECT_TRUE(list().searchString().isEmpty());
    EXPECT_EQ(listedTitles(), QStringList{u"Miete Garage"_s});
}

TEST_F(MainPageWindowTest, DoubleClickAndReturnOpenThePayment)
{
    Payment *rent = payment(u"Miete"_s, "1500");
    Payment *power = payment(u"Strom"_s, "80");
    openWindow();
    QTableView *table = list().tableView();

    const int powerRow = list().model()->row(power);
    const QRect cell = table->visualRect(list().model()->index(powerRow, 1));
    // A double click follows a first click on the same row, as a user's does.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(opened, QList<Payment *>{power});

    selectRows({list().model()->row(rent)});
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(opened, (QList<Payment *>{power, rent}));

    selectRows({0, 1});
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(MainPageWindowTest, TheTotalsBarCountsAndSumsOneCurrency)
{
    const QString prefix = LocalizedStrings::lookup(u"total_status_bar.totals"_s);
    EXPECT_EQ(paymentsTotalsText(prefix, {}), prefix + u"  \u2013 / \u2013"_s);

    Payment *one = payment(u"A"_s, "10.25");
    Payment *two = payment(u"B"_s, "20.25");
    const QString counted =
        prefix + u' ' + LocalizedStrings::formatInt(u"payments-totalsbar"_s, 2) + u" / "_s;
    const QString summed = paymentsTotalsText(prefix, {one, two});
    EXPECT_TRUE(summed.startsWith(counted)) << summed.toStdString();
    EXPECT_TRUE(summed.endsWith(u"30.50"_s)) << summed.toStdString();

    two->setCurrency(u"EUR"_s);
    EXPECT_EQ(paymentsTotalsText(prefix, {one, two}),
              counted + LocalizedStrings::formatInt(u"currencies-totalsbar"_s, 2));
    // One payment is one, not "1 Zahlungen".
    EXPECT_TRUE(paymentsTotalsText(prefix, {one}).startsWith(prefix + u" 1 Zahlung / "_s))
        << paymentsTotalsText(prefix, {one}).toStdString();
}

TEST_F(MainPageWindowTest, ALayoutArrangesAtMostTwelveColumnsAndSortsByAKnownKey)
{
    payment(u"Früh"_s, "1")->setExecutionDate(QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    payment(u"Spät"_s, "2")->setExecutionDate(QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    openWindow();

    // Before any layout: the default columns, and a header menu that shows and hides them.
    QHeaderView *header = list().tableView()->horizontalHeader();
    std::unique_ptr<QMenu> menu(list().makeHeaderMenu());
    ASSERT_EQ(menu->actions().size(), 12);
    EXPECT_EQ(std::count_if(menu->actions().cbegin(), menu->actions().cend(),
                            [](const QAction *item) { return item->isChecked(); }),
              7);
    EXPECT_EQ(menu->actions().at(7)->text(),
              LocalizedStrings::lookup(u"payments.headers.popup.message"_s));
    EXPECT_TRUE(header->isSectionHidden(PaymentsTableModel::column(u"message"_s)));
    menu->actions().at(7)->trigger();
    EXPECT_FALSE(header->isSectionHidden(PaymentsTableModel::column(u"message"_s)));

    auto *layout = context->insert<TableLayout>(TableLayout::entityName.toString());
    const QStringList ids = {u"message"_s, u"date"_s, u"Amount"_s, u"amount"_s};
    for (const QString &id : ids) {
        auto *column = context->insert<TableLayoutColumn>(TableLayoutColumn::entityName.toString());
        column->setId(id);
        column->setIsDisplayed(id != u"amount"_s);
        column->setWidth(77);
        column->setLayout(layout);
    }
    for (int extra = 0; extra < 12; ++extra) {
        auto *column = context->insert<TableLayoutColumn>(TableLayoutColumn::entityName.toString());
        column->setId(u"tags"_s);
        column->setWidth(extra < 8 ? 50 : 99);
        column->setIsDisplayed(true);
        column->setLayout(layout);
    }
    // A sort key from the file that the list does not know falls back to the date.
    layout->setSortOrderColumn(u"creditorAddress.name; DROP"_s);
    layout->setAscending(true);
    list().apply(layout);

    const int message = PaymentsTableModel::column(u"message"_s);
    const int date = PaymentsTableModel::column(u"date"_s);
    const int amount = PaymentsTableModel::column(u"amount"_s);
    const int tags = PaymentsTableModel::column(u"tags"_s);
    EXPECT_EQ(header->visualIndex(PaymentsTableModel::status), 0);
    EXPECT_EQ(header->visualIndex(message), 1);
    EXPECT_EQ(header->visualIndex(date), 2);
    EXPECT_EQ(header->sectionSize(message), 77);
    EXPECT_FALSE(header->isSectionHidden(message));
    EXPECT_TRUE(header->isSectionHidden(amount));
    // Only the first twelve stored columns count: the later widths never arrive.
    EXPECT_EQ(header->sectionSize(tags), 50);
    EXPECT_EQ(list().lastAppliedLayout(), layout);
    EXPECT_EQ(header->sortIndicatorSection(), date);
    EXPECT_EQ(listedTitles(), (QStringList{u"Früh"_s, u"Spät"_s}));

    // A click on a header sorts by its column; one without a sort key keeps the order.
    header->setSortIndicator(PaymentsTableModel::column(u"currency"_s), Qt::DescendingOrder);
    header->setSortIndicator(date, Qt::DescendingOrder);
    EXPECT_EQ(listedTitles(), (QStringList{u"Spät"_s, u"Früh"_s}));
    header->setSortIndicator(tags, Qt::AscendingOrder);
    EXPECT_EQ(header->sortIndicatorSection(), date);
    EXPECT_EQ(listedTitles(), (QStringList{u"Spät"_s, u"Früh"_s}));

    // Nothing moves before the status column.
    header->moveSection(header->visualIndex(message), 0);
    EXPECT_EQ(header->visualIndex(PaymentsTableModel::status), 0);
}

TEST_F(MainPageWindowTest, DroppedRowsMoveNewPaymentsToAnAccountOrTagAnyPayments)
{
    DebitAccount *second = debitAccount(u"Zweitkonto"_s);
    Payment *rent = payment(u"Miete"_s, "1500");
    Payment *sent = payment(u"Versandt"_s, "20");
    sent->setInArchive(true);
    Tag *tag = Tag::insertNew(*context);
    tag->setStringValue(u"Haus"_s);
    payment(u"Markiert"_s, "1")->addObject(u"tags"_s, tag);
    openWindow();
    list().setPredicate(std::nullopt);
    QAbstractItemModel *outline = groups().outlineView()->model();
    const QModelIndex newUnderSecond = outline->index(1, 0, outline->index(1, 0));
    const QModelIndex sentUnderSecond = outline->index(1, 0, outline->index(2, 0));
    const QModelIndex tagRow =
        outline->index(rowOf(PaymentsGroupsViewController::Item::Kind::tag), 0);
    ASSERT_EQ(outline->data(newUnderSecond).toString(), u"Zweitkonto"_s);
    const auto drag = [this](const QList<Payment *> &payments) {
        QModelIndexList indexes;
        for (const Payment *dragged : payments)
            indexes.append(list().model()->index(list().model()->row(dragged), 1));
        return std::unique_ptr<QMimeData>(list().model()->mimeData(indexes));
    };

    // A drop lands on a row, never between rows; sent payments never move to an account.
    const auto both = drag({rent, sent});
    EXPECT_FALSE(outline->canDropMimeData(both.get(), Qt::MoveAction, 0, 0, newUnderSecond));
    EXPECT_FALSE(outline->dropMimeData(both.get(), Qt::MoveAction, -1, -1, newUnderSecond));
    EXPECT_EQ(sent->debitAccount(), account);
    const auto one = drag({rent});
    EXPECT_FALSE(outline->canDropMimeData(one.get(), Qt::MoveAction, -1, -1, sentUnderSecond));
    EXPECT_FALSE(outline->canDropMimeData(one.get(), Qt::MoveAction, -1, -1, outline->index(1, 0)));
    EXPECT_TRUE(outline->dropMimeData(one.get(), Qt::MoveAction, -1, -1, newUnderSecond));
    EXPECT_EQ(rent->debitAccount(), second);

    // Any payments take a tag.
    EXPECT_TRUE(outline->dropMimeData(both.get(), Qt::MoveAction, -1, -1, tagRow));
    EXPECT_TRUE(rent->tags().contains(tag));
    EXPECT_TRUE(sent->tags().contains(tag));

    // Rows of a list that changed since the drag began name other payments: refused.
    const auto stale = drag({rent});
    payment(u"Neu"_s, "2");
    settle();
    EXPECT_FALSE(outline->canDropMimeData(stale.get(), Qt::MoveAction, -1, -1, tagRow));

    // A drag from anywhere but this window's list is not taken.
    const auto foreign = drag({rent});
    QDragEnterEvent enter(groups().outlineView()->visualRect(tagRow).center(), Qt::MoveAction,
                          foreign.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(groups().outlineView()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(MainPageWindowTest, TheNextWindowOpensWithTheLastFrame)
{
    openWindow();
    window->resize(812, 533);
    settle();
    window.reset();
    MainPageWindowController next;
    EXPECT_EQ(next.size(), QSize(812, 533));
}

TEST_F(MainPageWindowTest, AClosedDocumentLeavesAnEmptyWindow)
{
    payment(u"Miete"_s, "1500");
    openWindow();
    ASSERT_EQ(list().model()->rowCount(), 1);
    context.reset();
    settle();
    EXPECT_EQ(list().model()->rowCount(), 0);
    EXPECT_TRUE(groups().items().isEmpty());
    window->updateToolbar();
}

} // namespace
} // namespace tarnwick
