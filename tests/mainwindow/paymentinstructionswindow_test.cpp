#include <rules/paymentviewmodel.h>
#include <entry/readonlypaymentdetailsviewcontroller.h>
#include <mainwindow/paymentinstructionsaccountsviewcontroller.h>
#include <mainwindow/paymentinstructionslistviewcontroller.h>
#include <mainwindow/paymentinstructionswindowcontroller.h>
#include <mainwindow/paymentlistdetailsviewcontroller.h>
#include <mainwindow/printer.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/paymentinstruction.h>
#include <model/paymentinstructions.h>
#include <model/storedcodes.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <scripting/scriptingapplication.h>
#include <resources/localizedstrings.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <support/testenvironment.h>
#include "mainwindowfixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

/// A shown payment-orders window over two orders of two accounts (the newer, "Haupt", first),
/// each with one group of two payments; its sheets are recorded and confirmed.
class PaymentInstructionsWindowTest : public test::InMemoryDocumentTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_NO_FATAL_FAILURE(openDocument());
        main = account(u"Haupt"_s, u"CH89 0023 5000 0123 4567 8"_s);
        side = account(u"Neben"_s, u"CH56 0483 5012 3456 7800 9"_s);
        mainOrder = order(main, {u"Miete"_s, u"Strom"_s}, 2);
        sideOrder = order(side, {u"Wasser"_s, u"Gas"_s}, 1);
    }
    void TearDown() override
    {
        window.reset();
        InMemoryDocumentTest::TearDown();
        platform::UserDefaults &defaults = platform::UserDefaults::standard();
        for (const QString &key :
             {u"script_path"_s, u"script_exportDirectory"_s, u"script_exportTemplate"_s})
            defaults.remove(key);
        ScriptingApplication::setExportFileName(QString());
    }

    DebitAccount *account(const QString &name, const QString &number)
    {
        auto *made = DebitAccount::create(*context);
        made->setName(name);
        made->setNumber(number);
        made->setRawFormat(1);
        made->setIsDone(true);
        return made;
    }

    PaymentInstruction *order(DebitAccount *from, const QStringList &titles, int day)
    {
        QList<Payment *> payments;
        for (const QString &title : titles) {
            Payment *made = Payment::insertNew(*context);
            made->setTitle(title);
            made->setSearchString(title);
            made->setRawType(rawValue(PaymentKind::iban));
            made->setAmount(platform::Decimal(10));
            made->setCurrency(u"CHF"_s);
            made->setDebitAccount(from);
            made->setExecutionDate(QDate(2030, 5, 6).startOfDay());
            made->setIsDone(true);
            made->setId(u"ID-"_s + title);
            made->setEndToEndID(u"E2E-"_s + title);
            payments.append(made);
        }
        const QList<PaymentInstruction *> made = makePaymentInstructions(payments, *context, false);
        EXPECT_EQ(made.size(), 1);
        PaymentInstruction *result = made.value(0);
        result->setCreationDate(QDate(2030, 5, day).startOfDay());
        const QString path = folder.filePath(from->name().value_or(QString()) + u".xml"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        result->setPath(path);
        return result;
    }

    void openWindow()
    {
        window = std::make_unique<PaymentInstructionsWindowController>();
        window->setAlertPresenter(
            [this](const AlertDescription &alert, std::function<void()> completion) {
                alerts.append(alert);
                if (completion)
                    completion();
            });
        window->setFileRevealer([this](const QString &path) { revealed.append(path); });
        window->setURLOpener([this](const QUrl &url, const QString &browser) {
            opened.append({url, browser});
            return true;
        });
        show(*window);
    }

    QTreeView &outline() const { return *window->listController()->outlineView(); }
    QAbstractItemModel &rows() const { return *outline().model(); }
    QModelIndex orderRow(int row) const { return rows().index(row, 0); }
    QModelIndex paymentRow(int order, int payment) const
    {
        return rows().index(payment, 0, rows().index(0, 0, orderRow(order)));
    }

    void select(const QList<QModelIndex> &indexes) const
    {
        QItemSelectionModel *selection = outline().selectionModel();
        selection->clearSelection();
        for (const QModelIndex &index : indexes)
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QTemporaryDir folder;
    DebitAccount *main = nullptr;
    DebitAccount *side = nullptr;
    PaymentInstruction *mainOrder = nullptr;
    PaymentInstruction *sideOrder = nullptr;
    std::unique_ptr<PaymentInstructionsWindowController> window;
    QList<AlertDescription> alerts;
    QStringList revealed;
    QList<std::pair<QUrl, QString>> opened;
};

TEST_F(PaymentInstructionsWindowTest, ListsOrdersWithTheirGroupsAndPaymentsAndFiltersByAccount)
{
    openWindow();
    EXPECT_EQ(window->windowTitle().section(u" – "_s, 0, 0),
              text("general.windows.main.instructions"));
    ASSERT_EQ(rows().rowCount(), 2);
    EXPECT_EQ(rows().rowCount(orderRow(0)), 1);
    EXPECT_EQ(rows().rowCount(rows().index(0, 0, orderRow(0))), 2);
    const auto &filtered = window->listController()->filteredArray();
    EXPECT_EQ(filtered.at(0).instruction, mainOrder) << "the newest order first";
    EXPECT_EQ(filtered.at(1).prevColor, filtered.at(0).color);
    EXPECT_NE(filtered.at(1).color, filtered.at(0).color);
    EXPECT_EQ(outline().visualRect(orderRow(0)).height(),
              PaymentInstructionsListViewController::rowHeight);
    EXPECT_EQ(outline().visualRect(orderRow(1)).height(),
              PaymentInstructionsListViewController::separatedRowHeight);

    QListWidget *accounts = window->accountsController()->tableView();
    EXPECT_TRUE(window->isAccountsListShown());
    ASSERT_EQ(accounts->count(), 3);
    EXPECT_EQ(accounts->item(0)->text(), text("payment_instructions.accounts"));
    accounts->item(2)->setSelected(true);
    settle();
    ASSERT_EQ(rows().rowCount(), 1);
    EXPECT_EQ(window->listController()->filteredArray().at(0).instruction, sideOrder);
    EXPECT_FALSE(window->listController()->filteredArray().at(0).prevColor)
        << "colours count among the orders of the chosen account";
    accounts->clearSelection();
    settle();
    EXPECT_EQ(rows().rowCount(), 2);
}

TEST_F(PaymentInstructionsWindowTest, AGroupIsNamedByHowManyPaymentsItHoldsOneAsOne)
{
    order(side, {u"Telefon"_s}, 3);
    openWindow();
    QList<qint64> counts;
    for (int row = 0; row < rows().rowCount(); ++row) {
        const QModelIndex group = rows().index(0, 0, orderRow(row));
        const qint64 count = rows().rowCount(group);
        counts.append(count);
        EXPECT_EQ(
            group.data().toString(),
            LocalizedStrings::format(count == 1 ? u"payments.one"_s : u"payments"_s,
                                     {FormatArgument{count},
                                      FormatArgument{group.siblingAtColumn(1).data().toString()}}));
    }
    EXPECT_TRUE(counts.contains(1) && counts.contains(2));
}

TEST_F(PaymentInstructionsWindowTest, FollowsOrdersMadeAndDeletedMeanwhile)
{
    openWindow();
    window->searchField()->setText(u"miete"_s);
    QSignalSpy reloaded(window->listController(), &PaymentInstructionsListViewController::reloaded);
    window->searchWithField();
    ASSERT_TRUE(reloaded.wait());
    ASSERT_EQ(rows().rowCount(), 1);

    order(side, {u"Miete Garage"_s}, 3);
    settle();
    EXPECT_EQ(rows().rowCount(), 2) << "the new order, under the search still in force";
    context->deleteObject(mainOrder);
    settle();
    EXPECT_EQ(rows().rowCount(), 1);
}

TEST_F(PaymentInstructionsWindowTest, EditingAPaymentAsksFirstThenOpensIt)
{
    QList<Payment *> openedPayments;
    openWindow();
    window->setPaymentOpener(
        [&openedPayments](Payment *payment) { openedPayments.append(payment); });
    std::unique_ptr<QMenu> menu(window->buildContextMenu(paymentRow(1, 1)));
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().constFirst()->text(), text("general.button.edit"));
    menu->actions().constFirst()->trigger();
    settle();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(openedPayments, QList<Payment *>{sideOrder->payments().at(1)});
}

TEST_F(PaymentInstructionsWindowTest, OneAccountHidesTheAccountList)
{
    context->deleteObject(sideOrder);
    context->deleteObject(side);
    openWindow();
    EXPECT_FALSE(window->isAccountsListShown());
    EXPECT_EQ(rows().rowCount(), 1);
}

TEST_F(PaymentInstructionsWindowTest, SearchKeepsOnlyOrdersWithAMatchingPayment)
{
    openWindow();
    QSignalSpy reloaded(window->listController(), &PaymentInstructionsListViewController::reloaded);
    window->searchField()->setText(u"wasser"_s);
    EXPECT_TRUE(window->searchTimer()->isActive()) << "the search waits for the typing to pause";
    window->searchWithField();
    ASSERT_TRUE(reloaded.wait());
    ASSERT_EQ(rows().rowCount(), 1);
    EXPECT_EQ(window->listController()->filteredArray().at(0).instruction, sideOrder);
    EXPECT_EQ(rows().rowCount(rows().index(0, 0, orderRow(0))), 1);

    window->searchField()->clear();
    window->searchWithField();
    ASSERT_TRUE(reloaded.wait());
    EXPECT_EQ(rows().rowCount(), 2);
}

TEST_F(PaymentInstructionsWindowTest, ToolbarAndContextMenuFollowTheSelection)
{
    openWindow();
    QAction *finder = window->toolbarAction(u"finderAction"_s);
    QAction *remove = window->toolbarAction(u"removeAction"_s);
    QAction *exporter = window->toolbarAction(u"exportScriptAction"_s);
    EXPECT_FALSE(finder->isEnabled());
    EXPECT_TRUE(remove->isEnabled()) << "enabled with nothing selected, and doing nothing";
    remove->trigger();
    EXPECT_TRUE(alerts.isEmpty());

    select({orderRow(0)});
    EXPECT_TRUE(finder->isEnabled());
    EXPECT_TRUE(exporter->isEnabled());
    finder->trigger();
    EXPECT_EQ(revealed, QStringList{mainOrder->path().value()});

    select({paymentRow(0, 0)});
    EXPECT_FALSE(finder->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_EQ(remove->toolTip(), text("payment_instructions.delete_payments"));

    select({orderRow(0), paymentRow(1, 0)});
    EXPECT_FALSE(remove->isEnabled());
    std::unique_ptr<QMenu> menu(window->buildContextMenu(orderRow(0)));
    QStringList titles;
    for (const QAction *item : menu->actions())
        titles.append(item->text());
    EXPECT_EQ(titles, QStringList({text("payment_instructions.print"),
                                   text("payments.name_button.finder")}))
        << "no deleting from a mixed selection";
}

TEST_F(PaymentInstructionsWindowTest, TheDetailsPanePicturesTheFirstSelectedPaymentOnly)
{
    openWindow();
    PaymentListDetailsViewController &pane = *window->detailsController();
    select({orderRow(0)});
    EXPECT_FALSE(pane.isContentAvailable());

    select({paymentRow(1, 1), paymentRow(1, 0)});
    const QList<Payment *> payments = window->selectedPaymentItems();
    ASSERT_EQ(payments.size(), 2);
    ASSERT_EQ(pane.details().size(), 1);
    EXPECT_EQ(pane.details().constFirst()->paymentViewModel()->value().payment(),
              payments.constFirst());
    EXPECT_TRUE(pane.isContentAvailable());
}

TEST_F(PaymentInstructionsWindowTest, RemovingAnOrderKeepsItsFileAndPutsItsPaymentsInTheTrash)
{
    const QList<Payment *> payments = mainOrder->payments();
    const QString path = mainOrder->path().value();
    openWindow();
    select({orderRow(0)});
    window->toolbarAction(u"removeAction"_s)->trigger();
    settle();

    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.constFirst().messageText, text("payment_instructions.remove.alert"));
    EXPECT_TRUE(mainOrder->isDeleted());
    EXPECT_TRUE(QFile::exists(path));
    for (const Payment *payment : payments) {
        EXPECT_FALSE(payment->isActive());
        EXPECT_FALSE(payment->id().has_value());
        EXPECT_FALSE(payment->endToEndID().has_value());
        EXPECT_EQ(payment->debitAccount(), main);
        EXPECT_EQ(payment->listGroup(), SidebarGroup::trash);
    }
    EXPECT_EQ(rows().rowCount(), 1);
}

TEST_F(PaymentInstructionsWindowTest, RemovingPaymentsMovesThemToTheTrashInOneUndoStep)
{
    Payment *rent = mainOrder->payments().at(0);
    openWindow();
    select({paymentRow(0, 0)});
    ASSERT_EQ(window->selectedPaymentItems(), QList<Payment *>{rent});
    window->remove();
    settle();

    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(rent->listGroup(), SidebarGroup::trash);
    EXPECT_EQ(mainOrder->payments().size(), 1);
    EXPECT_EQ(undo.undoActionName(), text("general.menu.payments.delete.undo_title"));
    undo.undo();
    settle();
    EXPECT_EQ(rent->listGroup(), SidebarGroup::sent);
}

TEST_F(PaymentInstructionsWindowTest, EBankingOpensOnlyWebAddresses)
{
    const struct {
        const char *address;
        bool opens;
    } cases[] = {
        {"", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://ebanking.example.ch/login?x=\"1\"", true},
    };
    openWindow();
    select({orderRow(0)});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        alerts.clear();
        opened.clear();
        main->setEbankingURL(QString::fromUtf8(c.address));
        main->setEbankingBrowser(u"/no/such/browser\"; rm -rf ~"_s);
        window->openEBanking();
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
        EXPECT_EQ(alerts.size(), c.opens ? 0 : 1);
        if (c.opens)
            EXPECT_EQ(opened.constFirst().second, QString()) << "no such program: the default";
        else
            EXPECT_EQ(alerts.constFirst().messageText,
                      text("payment_instructions.ebanking.undefined_alert.title"));
    }
}

TEST_F(PaymentInstructionsWindowTest, TheExportScriptGetsTheNextExportFileAndItsErrorIsShown)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    QTemporaryDir exports;
    defaults.setValue(u"script_exportDirectory"_s, exports.path());
    defaults.setValue(u"script_exportTemplate"_s, u"Export.txt"_s);
    const QString scriptPath = folder.filePath(u"export.js"_s);
    const auto writeScript = [&scriptPath](const QByteArray &source) {
        QFile script(scriptPath);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(source);
    };
    defaults.setValue(u"script_path"_s, scriptPath);
    openWindow();
    select({orderRow(0)});

    // The script runs on a thread of its own: the window goes on while it does.
    const auto runExport = [this] {
        window->toolbarAction(u"exportScriptAction"_s)->trigger();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->exportScriptRun(); }, 10000));
    };
    writeScript("app.writeExportFile('Auftrag');");
    runExport();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(ScriptingApplication::exportFileName(), exports.filePath(u"Export.txt"_s));
    EXPECT_TRUE(QFile::exists(exports.filePath(u"Export.txt"_s)));

    writeScript("throw new Error('Kein Konto');");
    runExport();
    EXPECT_EQ(ScriptingApplication::exportFileName(), exports.filePath(u"Export-1.txt"_s));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.constFirst().messageText, text("export_script.runtime_error"));
    EXPECT_TRUE(alerts.constFirst().informativeText.contains(u"Kein Konto"_s));

    alerts.clear();
    defaults.setValue(u"script_exportDirectory"_s, exports.filePath(u"fehlt"_s));
    ScriptingApplication::setExportFileName(QString());
    window->toolbarAction(u"exportScriptAction"_s)->trigger();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.constFirst().messageText, text("payments.export.directory_missing"));
    EXPECT_EQ(ScriptingApplication::exportFileName(), QString()) << "the script did not run";
}

TEST_F(PaymentInstructionsWindowTest, ASlowExportScriptLeavesTheWindowResponsiveAndCancelStopsIt)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    QTemporaryDir exports;
    defaults.setValue(u"script_exportDirectory"_s, exports.path());
    defaults.setValue(u"script_exportTemplate"_s, u"Export.txt"_s);
    const QString scriptPath = folder.filePath(u"slow.js"_s);
    QFile script(scriptPath);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("for (;;) {} app.writeExportFile('never');");
    script.close();
    defaults.setValue(u"script_path"_s, scriptPath);
    openWindow();
    select({orderRow(0)});

    window->toolbarAction(u"exportScriptAction"_s)->trigger();
    ASSERT_NE(window->exportScriptRun(), nullptr);
    QProgressDialog *progress = window->exportScriptProgress();
    ASSERT_NE(progress, nullptr);
    // While the script loops, the event loop goes on: timers fire and the panel shows.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 5; }, 5000));
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(window->exportScriptRun()->isFinished());
    // A second export waits for the first.
    window->toolbarAction(u"exportScriptAction"_s)->trigger();
    EXPECT_EQ(window->exportScriptProgress(), progress);

    auto *cancel = progress->findChild<QPushButton *>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), text("general.button.cancel"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->exportScriptRun(); }, 5000));
    EXPECT_TRUE(alerts.isEmpty()) << "a cancelled run needs no alert";
    EXPECT_FALSE(QFile::exists(exports.filePath(u"Export.txt"_s)));
}

TEST_F(PaymentInstructionsWindowTest, PrintsEachSelectedOrderOnAPageOfItsOwn)
{
    openWindow();
    QStringList documents;
    test::printInto(*window->printer(), documents);
    select({orderRow(0), orderRow(1)});
    QAction *print = window->toolbarAction(u"printAction"_s);
    ASSERT_TRUE(print->isEnabled());
    print->trigger();

    ASSERT_TRUE(alerts.isEmpty()) << alerts.value(0).informativeText.toStdString();
    ASSERT_EQ(documents.size(), 1);
    QFile pdf(documents.constFirst());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray data = pdf.readAll();
    EXPECT_TRUE(data.startsWith("%PDF"));
    const QRegularExpressionMatch pageCount =
        QRegularExpression(u"/Count (\\d+)"_s).match(QString::fromLatin1(data));
    EXPECT_EQ(pageCount.captured(1), u"2"_s) << "a page for each order";

    const auto pages = PaymentInstructionsWindowController::renderInstructionPages(
        test::builtInTemplates() + u"/PaymentInstructionTemplate.html"_s, {mainOrder, sideOrder},
        u"Buchhaltung"_s);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->count(u"\n<div class=\"pagebreak\"> </div>\n"_s), 1);
    EXPECT_TRUE(pages->contains(u"Buchhaltung"_s));
}

TEST_F(PaymentInstructionsWindowTest, AnOrderTotalsEachCurrencyApartUnderNamedColumns)
{
    QList<Payment *> payments;
    for (const auto &[currency, amount, name] :
         {std::tuple(u"CHF"_s, u"50.00"_s, u"Anna Beispiel"_s),
          std::tuple(u"EUR"_s, u"250.40"_s, u"Berta Muster"_s)}) {
        Payment *made = Payment::insertNew(*context);
        made->setTitle(u"Rechnung "_s + name);
        made->setRawType(rawValue(PaymentKind::iban));
        made->setAmount(*platform::Decimal::fromString(amount));
        made->setCurrency(currency);
        made->setDebitAccount(main);
        made->setExecutionDate(QDate(2030, 5, 6).startOfDay());
        made->setIsDone(true);
        Address *creditor = Address::insertNew(*context);
        creditor->setName(name);
        made->setCreditorAddress(creditor);
        payments.append(made);
    }
    const QList<PaymentInstruction *> made = makePaymentInstructions(payments, *context, false);
    ASSERT_EQ(made.size(), 1);
    made.first()->setCreationDate(QDate(2030, 5, 9).startOfDay());
    openWindow();

    const QModelIndex order = orderRow(0);
    ASSERT_EQ(window->listController()->filteredArray().at(0).instruction, made.first());
    const QString totals = order.siblingAtColumn(2).data().toString();
    EXPECT_TRUE(totals.contains(u"CHF"_s) && totals.contains(u"50.00"_s)) << totals.toStdString();
    EXPECT_TRUE(totals.contains(u"EUR"_s) && totals.contains(u"250.40"_s)) << totals.toStdString();
    EXPECT_FALSE(totals.contains(u"300.40"_s));

    const QAbstractItemModel &model = rows();
    for (int column = 0; column < 4; ++column)
        EXPECT_FALSE(model.headerData(column, Qt::Horizontal).toString().isEmpty()) << column;
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), text("payments.headers.currency"));
    EXPECT_FALSE(outline().isHeaderHidden());

    // Each payment row names its beneficiary and its own currency.
    QStringList names;
    QStringList currencies;
    for (int group = 0; group < model.rowCount(order); ++group) {
        const QModelIndex groupIndex = model.index(group, 0, order);
        for (int row = 0; row < model.rowCount(groupIndex); ++row) {
            names.append(model.index(row, 0, groupIndex).data().toString());
            currencies.append(model.index(row, 3, groupIndex).data().toString());
        }
    }
    names.sort();
    currencies.sort();
    EXPECT_EQ(names, (QStringList{u"Anna Beispiel"_s, u"Berta Muster"_s}));
    EXPECT_EQ(currencies, (QStringList{u"CHF"_s, u"EUR"_s}));
}

// An order in four currencies has a wide column of totals; the names keep the room they need
// and the outline scrolls sideways, and on a wide window they take what the others leave.
TEST_F(PaymentInstructionsWindowTest, TheNameColumnKeepsRoomForItsNamesBesideWideTotals)
{
    QList<Payment *> payments;
    for (const QString &currency : {u"CHF"_s, u"EUR"_s, u"USD"_s, u"GBP"_s}) {
        Payment *made = Payment::insertNew(*context);
        made->setTitle(u"Rechnung Elektrizitätswerk"_s);
        made->setRawType(rawValue(PaymentKind::iban));
        made->setAmount(*platform::Decimal::fromString(u"12345.60"_s));
        made->setCurrency(currency);
        made->setDebitAccount(main);
        made->setExecutionDate(QDate(2030, 5, 6).startOfDay());
        made->setIsDone(true);
        payments.append(made);
    }
    ASSERT_EQ(makePaymentInstructions(payments, *context, false).size(), 1);
    openWindow();
    QHeaderView *header = outline().header();
    const int names = static_cast<const QAbstractItemView &>(outline()).sizeHintForColumn(0);
    EXPECT_GE(header->sectionSize(0), names);
    EXPECT_GT(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2) +
                  header->sectionSize(3),
              outline().viewport()->width())
        << "the outline scrolls sideways";

    window->resize(2400, window->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2) +
                  header->sectionSize(3),
              outline().viewport()->width())
        << "a wide window gives the names the rest";
    EXPECT_GT(header->sectionSize(0), names);
}

} // namespace
} // namespace tarnwick
