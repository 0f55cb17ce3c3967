/*
 * Tests the way from payments to payment orders and the files written for the bank. The fixture
 * pins the clock, opens an in-memory document and puts recorders in place of the window's alerts
 * and dialogs. A typical test builds accounts and payments, opens the window, makes orders and
 * then compares the orders in the context, the files in a temporary folder, the recorded alerts
 * and the undo stack. Some tests call the writer or the order step without the window, to see that
 * they reach the same verdicts. The last two check the texts and the answer of the express sheet
 * on its own.
 */
#include <support/platform/schemacheck.h>
#include <support/rules/paymentrulesfixture.h>
#include "mainwindowfixture.h"
#include "printfixture.h"

#include <mainwindow/expressalertviewcontroller.h>
#include <mainwindow/mainpagealertfactory.h>
#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/paymentorderstep.h>
#include <mainwindow/paymentslistviewcontroller.h>
#include <mainwindow/paymentstablemodel.h>
#include <mainwindow/savedfilesbar.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/debitaccountcodes.h>
#include <model/documentmodel.h>
#include <model/paymentinstruction.h>
#include <model/paymentinstructions.h>
#include <model/paymentsgroup.h>
#include <model/storedcodes.h>
#include <paymentfiles/dta/dtaserialization.h>
#include <paymentfiles/instructionfilewriter.h>
#include <paymentfiles/paymentorderwriting.h>
#include <paymentfiles/paymentverdicts.h>
#include <rules/paymentchecklookups.h>
#include <rules/paymentvalidator.h>
#include <paymentfiles/iso20022/iso20022serialization.h>
#include <platform/clock.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/ibanformatsprovider.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// Knows the IBAN structure of two countries and has no answer for others, so the tests depend on
// no stored table of formats. The IBANs the tests use are Swiss or British for this reason.
class SwissFormats final : public IBANFormatsProvider {
public:
    std::optional<QString> format(const QString &countryCode) const override
    {
        // Each part gives a length and a kind of character. For CH that makes 2 letters + 2 + 5 +
        // 12 = 21 characters, the length of "CH93 0076 2011 6238 5295 7" without its blanks; for
        // GB it makes 2 + 2 + 4 + 6 + 8 = 22.
        if (countryCode == u"CH"_s)
            return u"CH2!n5!n12!c"_s;
        if (countryCode == u"GB"_s)
            return u"GB2!n4!a6!n8!n"_s;
        return std::nullopt;
    }
};

/// A shown main window over an in-memory document whose accounts write into a temporary
/// folder; its sheets, save dialogs and the opening of the orders window are recorded.
class MakeInstructionsTest : public test::MainPageTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // A Tuesday, with a plain banking day after it, so that payments due today() or tomorrow()
        // fall on no weekend. At 11:00 UTC the date is 4 March from UTC-11 to UTC+12, which keeps
        // today() right where the test machine uses local time.
        platform::Clock::pinNow(QDateTime(QDate(2025, 3, 4), QTime(11, 0), QTimeZone::utc()));
        // The assertions inside openDocument() return from that method only; without this wrapper
        // a test would go on with a null context.
        ASSERT_NO_FATAL_FAILURE(openDocument());
    }

    Address *address(const QString &name, const QString &city)
    {
        Address *made = Address::insertNew(*context);
        made->setName(name);
        made->setStreet(u"Bahnhofstrasse"_s);
        made->setBuildingNo(u"1"_s);
        made->setPostalCode(u"8001"_s);
        made->setCity(city);
        made->setCountryCode(u"CH"_s);
        return made;
    }

    // Makes a finished account that writes into the temporary folder. The tests pass 1 as the
    // format for pain.001 files, 2 for DTA files and 0 for an account without a file format. The
    // name is also the file template, which is why many accounts here are called like files.
    DebitAccount *account(const QString &name, qint32 format)
    {
        auto *made = DebitAccount::create(*context);
        made->setName(name);
        // Each account its own IBAN: orders are made per account number.
        static const QString numbers[] = {u"CH89 0023 5000 0123 4567 8"_s,
                                          u"CH56 0483 5012 3456 7800 9"_s};
        // The counter starts at 0 in each test and the numbers repeat after two: a third account
        // would get the IBAN of the first. A test that expects one order per account can therefore
        // use two accounts at most.
        made->setNumber(numbers[accountsMade++ % 2]);
        made->setRawFormat(format);
        made->setIsDone(true);
        made->setAddress(address(u"Muster AG"_s, u"Zürich"_s));
        made->setStorageLocation(folder.path());
        made->setFileTemplate(name);
        return made;
    }

    // Makes a national payment of CHF 100 that passes the checks as it stands, provided its
    // account and date do. Tests change one thing about it, so that a refusal can be put down to
    // that change.
    Payment *payment(DebitAccount *from, QDate date)
    {
        Payment *made = Payment::insertNew(*context);
        made->setTitle(u"Miete"_s);
        made->setRawType(rawValue(PaymentKind::iban));
        made->setRawViewType(rawValue(PaymentViewType::national));
        made->setAmount(platform::Decimal(100));
        made->setCurrency(u"CHF"_s);
        made->setCreditorAccountID(u"CH93 0076 2011 6238 5295 7"_s);
        made->setCreditorAddress(address(u"Anna Beispiel"_s, u"Bern"_s));
        // A national payment names its bank: the payments are judged again for the order.
        made->setCreditorAgentAddress(address(u"Test Bank AG"_s, u"Zürich"_s));
        made->setDebitAccount(from);
        made->setExecutionDate(date.startOfDay());
        made->setIsDone(true);
        return made;
    }

    static QDate today() { return QDate(2025, 3, 4); }
    static QDate tomorrow() { return QDate(2025, 3, 5); }

    // Replaces whatever window was open before. The recorders and the settings have to be in place
    // before the window is used, since a real dialog would block the test. Tests that look at the
    // undo stack create their payments before this call.
    void openWindow()
    {
        window = std::make_unique<MainPageWindowController>();
        // The completion is dropped: an alert counts as shown but is not answered, so a test sees
        // just what happens without an answer.
        window->setAlertPresenter(
            [this](const AlertDescription &alert, MainPageAlertFactory::Completion) {
                alerts.append(alert);
            });
        // chosenPath starts out as a null string, which stands for a cancelled dialog. A test sets
        // it to answer with a file.
        window->setSaveFileChooser([this](const QString &proposed) {
            proposedPaths.append(proposed);
            return chosenPath;
        });
        // Undo asks this before it removes files. The answer is read at the moment of the
        // question, so a test can change mayDeleteFiles after the window is open.
        window->setFileDeletionQuestion([this](const QStringList &paths) {
            deletionsAsked.append(paths);
            return mayDeleteFiles;
        });
        window->setUserDefaults(&defaults);
        window->setInstructionsOpener([this] { ++instructionWindowsShown; });
        window->setInstructionFileWriter(InstructionFileWriter(std::make_shared<SwissFormats>()));
        // Comes last because show() hands over the context, lets the lists settle and clears the
        // undo steps of the set-up. What the undo manager holds afterwards comes from the test's
        // own actions.
        show(*window);
    }

    // Fetches anew on each call, because undo removes orders and redo makes them again; a list
    // kept from before would not follow that.
    QList<PaymentInstruction *> orders() const
    {
        QList<PaymentInstruction *> all;
        const auto fetched = context->fetch(PaymentInstruction::fetchRequest());
        if (fetched)
            for (platform::ManagedObject *object : *fetched)
                all.append(dynamic_cast<PaymentInstruction *>(object));
        return all;
    }

    // Sorted by name, so that a test can compare with a fixed list whatever order the file system
    // gives.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    // Null while the window has no such sheet. A test asks again after each run, as every run that
    // has to ask starts with a sheet of its own.
    ExpressAlertViewController *expressSheet() const
    {
        return window->findChild<ExpressAlertViewController *>();
    }

    // The master data the payments are judged by when they go into an order.
    test::PaymentRulesFixture rules;
    QTemporaryDir folder;
    // Tests of this program run side by side and share the user's defaults.
    QTemporaryDir settingsFolder;
    // Declared after settingsFolder because its initialiser takes the path from there; members are
    // made in the order of their declaration.
    platform::UserDefaults defaults{settingsFolder.filePath(u"userdefaults"_s)};
    QList<AlertDescription> alerts;
    QStringList proposedPaths;
    QString chosenPath;
    // One entry for each question asked, holding all the paths named in it. Its size therefore
    // tells how often the user was bothered, not how many files were concerned.
    QList<QStringList> deletionsAsked;
    bool mayDeleteFiles = true;
    int instructionWindowsShown = 0;
    int accountsMade = 0;
};

// Follows one run through the toolbar, undo, redo and undo again. Two accounts with different
// IBANs give two orders and two files, and the run still counts as a single step for the undo
// manager. Both payments are due tomorrow, so no express sheet comes in between.
TEST_F(MakeInstructionsTest, OneOrderPerAccountWithFilesThatUndoRemovesAndRedoMakesAgain)
{
    Payment *rent = payment(account(u"Haupt.xml"_s, 1), tomorrow());
    Payment *power = payment(account(u"Neben.xml"_s, 1), tomorrow());
    openWindow();
    select({rent, power});
    QAction *prepare = window->toolbarAction(u"makeInstruction"_s);
    ASSERT_TRUE(prepare);
    ASSERT_TRUE(prepare->isEnabled());
    prepare->trigger();
    settle();

    EXPECT_FALSE(expressSheet());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(orders().size(), 2);
    EXPECT_EQ(files(), QStringList({u"Haupt.xml"_s, u"Neben.xml"_s}));
    EXPECT_EQ(rent->listGroup(), SidebarGroup::sent);
    EXPECT_EQ(instructionWindowsShown, 1);
    // The undo step bears the name of the command, not that of the last small change made during
    // the run.
    EXPECT_EQ(undo.undoActionName(), text("payments.name_button.prepare"));

    undo.undo();
    settle();
    // The inner list holds both paths: undoing a run asks a single question about all its files,
    // in the order of the accounts.
    EXPECT_EQ(deletionsAsked, QList<QStringList>({{folder.filePath(u"Haupt.xml"_s),
                                                   folder.filePath(u"Neben.xml"_s)}}));
    EXPECT_TRUE(orders().isEmpty());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(rent->listGroup(), SidebarGroup::payments);
    EXPECT_EQ(power->listGroup(), SidebarGroup::payments);

    undo.redo();
    settle();
    EXPECT_EQ(orders().size(), 2);
    EXPECT_EQ(files().size(), 2);
    EXPECT_EQ(instructionWindowsShown, 1) << "redoing does not open the orders window";
    undo.undo();
    settle();
    EXPECT_TRUE(files().isEmpty());
}

// Checks both ways in which undo leaves files alone: the user declines to delete them, or they are
// no longer there. In either case the order itself is undone and the payment is open again. The
// content is read beforehand, so that a file rewritten under the same name would be noticed.
TEST_F(MakeInstructionsTest, UndoingAnOrderKeepsItsFileWhenTheUserSaysItMayHaveBeenSent)
{
    Payment *rent = payment(account(u"Haupt.xml"_s, 1), tomorrow());
    openWindow();
    select({rent});
    window->toolbarAction(u"makeInstruction"_s)->trigger();
    settle();
    ASSERT_EQ(files(), QStringList({u"Haupt.xml"_s}));
    QFile written(folder.filePath(u"Haupt.xml"_s));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    written.close();

    // "Nicht löschen": the order is undone, the file the bank may already have stays untouched.
    mayDeleteFiles = false;
    undo.undo();
    settle();
    EXPECT_EQ(deletionsAsked.size(), 1);
    EXPECT_TRUE(orders().isEmpty());
    EXPECT_EQ(rent->listGroup(), SidebarGroup::payments);
    ASSERT_EQ(files(), QStringList({u"Haupt.xml"_s}));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), content);
    written.close();

    // A file already gone is not asked about.
    undo.redo();
    settle();
    ASSERT_EQ(orders().size(), 1);
    // The path is taken from the order instead of being spelled out, because the file kept above
    // still occupies the first name when redo writes again.
    const std::optional<QString> path = orders().first()->path();
    ASSERT_TRUE(path.has_value());
    ASSERT_TRUE(QFile::remove(*path));
    undo.undo();
    settle();
    EXPECT_EQ(deletionsAsked.size(), 1);
    EXPECT_TRUE(orders().isEmpty());
}

// Ties the bar of saved files to the life of the file: hidden before the run, shown with the path
// after it, and hidden again once undo has removed the file.
TEST_F(MakeInstructionsTest, TheWindowSaysWhereTheFileWentAndShowsItInTheFileManager)
{
    Payment *rent = payment(account(u"Haupt.xml"_s, 1), tomorrow());
    openWindow();
    SavedFilesBar *bar = window->savedFilesBar();
    EXPECT_FALSE(bar->isVisible());
    QList<QStringList> revealed;
    // Stands in for the file manager and must be set before the click, which would otherwise open
    // a real window on the machine that runs the test.
    bar->setRevealer([&revealed](const QStringList &paths) { revealed.append(paths); });
    select({rent});
    window->toolbarAction(u"makeInstruction"_s)->trigger();
    settle();

    const QString path = folder.filePath(u"Haupt.xml"_s);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->label()->text(), LocalizedStrings::formatValue(u"payments.prepared.file_saved"_s,
                                                                  QDir::toNativeSeparators(path)));
    QTest::mouseClick(bar->revealButton(), Qt::LeftButton);
    EXPECT_EQ(revealed, QList<QStringList>{{path}});

    // Undone, the file is gone and so is the word of it.
    undo.undo();
    settle();
    EXPECT_FALSE(bar->isVisible());
}

// An empty file already occupies the name from the template. The writer must leave it alone and
// put a number before the extension, so that "Auftrag.xml" becomes "Auftrag-1.xml", and the order
// must remember the name really used.
TEST_F(MakeInstructionsTest, WritesAValidPain001FileUnderTheNextFreeName)
{
    QFile taken(folder.filePath(u"Auftrag.xml"_s));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    Payment *rent = payment(account(u"Auftrag.xml"_s, 1), tomorrow());
    openWindow();
    window->makeInstruction({rent});

    ASSERT_EQ(orders().size(), 1);
    const QString path = folder.filePath(u"Auftrag-1.xml"_s);
    EXPECT_EQ(orders().constFirst()->path(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    EXPECT_TRUE(data.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));
    test::expectValidPain001(data);
}

// Runs the sheet twice over the same two payments, first cancelled and then confirmed with
// express. The first half shows that asking changes nothing, the second that the answer reaches
// only the payment it was about.
TEST_F(MakeInstructionsTest, PaymentsDueTodayOnAnISO20022AccountAskForExpressFirst)
{
    DebitAccount *iso = account(u"Haupt.xml"_s, 1);
    Payment *rent = payment(iso, today());
    Payment *power = payment(iso, tomorrow());
    openWindow();
    window->makeInstruction({rent, power});
    settle();

    ExpressAlertViewController *sheet = expressSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Two payments go in, but the sheet counts the late one alone; the title in the singular
    // depends on this number, not on the size of the order.
    EXPECT_EQ(sheet->count(), 1);
    EXPECT_EQ(sheet->titleLabel()->text(), text("express_alert.title.one"));
    EXPECT_TRUE(sheet->messageLabel()->text().contains(
        InstructionFileWriter::paymentName(*rent).toHtmlEscaped()));
    EXPECT_EQ(sheet->messageLabel()->text().count(u"<br>• "_s), 1) << "only the one due today";
    EXPECT_FALSE(sheet->checkbox()->isChecked());
    EXPECT_TRUE(orders().isEmpty()) << "nothing is made while the sheet asks";
    // Cancelling here leaves no undo step, as the run has not begun. A cancelled save dialog comes
    // later in the run and does leave one.
    sheet->cancelButton()->click();
    settle();
    EXPECT_TRUE(orders().isEmpty());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_FALSE(undo.canUndo());

    window->makeInstruction({rent, power});
    settle();
    sheet = expressSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->checkbox()->isChecked()) << "each sheet starts without express";
    sheet->checkbox()->setChecked(true);
    sheet->continueButton()->click();
    settle();
    ASSERT_EQ(orders().size(), 1);
    ASSERT_TRUE(rent->paymentGroup());
    // 2 is the priority an express group carries. The payment due tomorrow must not get it, so the
    // two lie in different groups, yet both go into the same order and the same file.
    EXPECT_EQ(rent->paymentGroup()->rawInstructionPriority(), 2);
    EXPECT_NE(power->paymentGroup()->rawInstructionPriority(), 2);
    EXPECT_EQ(files().size(), 1);
}

// The writer takes the check's verdicts instead of judging again only while nothing has
// changed: a payment, or an address it names, changed while the express sheet asks is judged
// again, and a payment the bank would refuse reaches no file.
TEST_F(MakeInstructionsTest, APaymentChangedWhileTheExpressSheetAsksIsJudgedAgainBeforeTheFile)
{
    // Each change makes a payment unfit that was fit when the sheet opened. The first alters the
    // last digit of the IBAN from 7 to 8, which breaks its checksum. The second alters only the
    // address object, so the payment itself sees no change.
    const struct {
        const char *what;
        std::function<void(Payment &)> change;
    } changes[] = {
        {"its account",
         [](Payment &payment) { payment.setCreditorAccountID(u"CH93 0076 2011 6238 5295 8"_s); }},
        {"its creditor's name",
         [](Payment &payment) { payment.creditorAddress()->setName(QString()); }},
    };
    for (const auto &each : changes) {
        SCOPED_TRACE(each.what);
        DebitAccount *iso = account(u"Haupt.xml"_s, 1);
        Payment *rent = payment(iso, today());
        Payment *power = payment(iso, tomorrow());
        alerts.clear();
        openWindow();
        window->makeInstruction({rent, power});
        settle();
        ExpressAlertViewController *sheet = expressSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(alerts.isEmpty()) << "both pass the check";

        // The payment due tomorrow is changed, not the one the sheet asks about: the whole order
        // has to be judged again, not just the payments it names.
        each.change(*power);
        sheet->continueButton()->click();
        settle();
        EXPECT_TRUE(orders().isEmpty());
        EXPECT_TRUE(files().isEmpty());
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts.constFirst().informativeText.contains(
            InstructionFileWriter::paymentName(*power)))
            << alerts.constFirst().informativeText.toStdString();
        EXPECT_EQ(power->listGroup(), SidebarGroup::payments);
        // The window goes first because its list shows the payments deleted next. Deleting them
        // leaves the following round with payments of its own only.
        window.reset();
        context->deleteObject(rent);
        context->deleteObject(power);
    }
}

// The orders, groups, path and identifiers the run makes itself leave the verdicts standing,
// so that the writer does not judge every payment a second time; any other change ends them.
TEST_F(MakeInstructionsTest, VerdictsHoldAcrossTheRunsOwnChangesAndEndWithAnyOther)
{
    DebitAccount *iso = account(u"Haupt.xml"_s, 1);
    DebitAccount *other = account(u"Neben.xml"_s, 1);
    Payment *rent = payment(iso, tomorrow());
    Payment *power = payment(iso, tomorrow());
    Payment *unjudged = payment(iso, tomorrow());
    const InstructionFileWriter writer(std::make_shared<SwissFormats>());
    PaymentVerdicts verdicts(*context, writer.makeLookups());
    // Plays the part of the order step's check: a payment is noted only after the writer found
    // nothing to refuse. The third payment is left out on purpose and serves as the one without a
    // verdict.
    for (Payment *each : {rent, power}) {
        ASSERT_FALSE(writer.refusal(*each, verdicts.lookups()));
        verdicts.notePassed(*each);
    }
    PaymentOrderWriting caller;
    // Gives the same path whatever the account, which is enough here since both payments belong to
    // one account and make one order.
    caller.path = [&](const DebitAccount &) {
        return std::optional(folder.filePath(u"verdicts.xml"_s));
    };
    caller.refused = [](const InstructionFileWriter::Error &) { ADD_FAILURE(); };
    caller.verdicts = &verdicts;
    ASSERT_EQ(writePaymentOrders({rent, power}, *context, false, writer, caller).size(), 1);
    EXPECT_TRUE(verdicts.isCurrent());
    EXPECT_TRUE(verdicts.vouchesFor(*rent, iso));
    EXPECT_FALSE(verdicts.vouchesFor(*unjudged, iso)) << "never judged";
    EXPECT_FALSE(verdicts.vouchesFor(*rent, other)) << "judged for another account's file";

    // The message changes on a payment that was not even in the order, and still the verdict on
    // the other one falls. Verdicts are given up as a whole, not payment by payment.
    unjudged->setMessage(u"Januar"_s);
    EXPECT_FALSE(verdicts.isCurrent());
    EXPECT_FALSE(verdicts.vouchesFor(*rent, iso));

    PaymentVerdicts overnight(*context, writer.makeLookups());
    overnight.notePassed(*rent);
    EXPECT_TRUE(overnight.vouchesFor(*rent, iso));
    // Nothing in the document changes here, only the date. A verdict depends on the day as well,
    // since a date that was fine yesterday may have passed today.
    platform::Clock::pinNow(platform::Clock::now().addDays(1));
    EXPECT_FALSE(overnight.vouchesFor(*rent, iso)) << "judged yesterday";
}

// The payment is due today, which on a pain.001 account would bring up the express sheet; the DTA
// account goes straight to its file. Its template has no extension, and ".dta" is added to
// "Zahlung".
TEST_F(MakeInstructionsTest, DTAAccountsAreNotAskedAboutExpressAndGetLatin1Files)
{
    Payment *rent = payment(account(u"Zahlung"_s, 2), today());
    rent->creditorAddress()->setName(u"Zoë Müller"_s);
    openWindow();
    window->makeInstruction({rent});
    settle();

    EXPECT_FALSE(expressSheet());
    ASSERT_TRUE(alerts.isEmpty()) << alerts.value(0).informativeText.toStdString();
    ASSERT_EQ(files(), QStringList{u"Zahlung.dta"_s});
    QFile file(folder.filePath(u"Zahlung.dta"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // A DTA file is a row of records of 128 bytes with nothing between them. A line break or a
    // letter written as two bytes would shift all that follows, which the remainder of the
    // division would show.
    EXPECT_EQ(data.size() % 128, 0);
    EXPECT_FALSE(data.contains('\n'));
    EXPECT_TRUE(data.contains("Zo\xEB M\xFCller")) << "ISO Latin-1, one byte per letter";
}

// The ordering party's accounting text is the one text a DTA record shortens (a TA 836 keeps
// nine characters): the order is made, and the user learns which payments' texts the file
// holds only the start of. A pain.001 file carries no accounting text and says nothing.
TEST_F(MakeInstructionsTest, TheOrderNamesThePaymentsWhoseAccountingTextADTAFileShortens)
{
    Payment *rent = payment(account(u"Zahlung"_s, 2), tomorrow());
    // With the month filled in the text begins "Miete 03/", and these are exactly the nine
    // characters the record keeps. "Strom" has five and fits whole, so the note must not name that
    // payment.
    rent->setAccountingText(u"Miete ${MONTH}"_s);
    Payment *power = payment(rent->debitAccount(), tomorrow());
    power->setAccountingText(u"Strom"_s);
    Payment *abroad = payment(account(u"Ausland.xml"_s, 1), tomorrow());
    abroad->setAccountingText(u"Miete ${MONTH}"_s);
    openWindow();
    window->makeInstruction({rent, power, abroad});
    settle();

    EXPECT_EQ(orders().size(), 2);
    EXPECT_EQ(files().size(), 2);
    // Two orders are made, but there is one note, and its text is compared as a whole: neither the
    // short text nor the payment in the pain.001 file may turn up in it.
    ASSERT_EQ(alerts.size(), 1);
    const AlertDescription &note = alerts.constFirst();
    EXPECT_EQ(note.style, AlertDescription::Style::informational);
    EXPECT_EQ(note.messageText, text("payments.export.accounting_text_shortened"));
    EXPECT_EQ(note.informativeText,
              LocalizedStrings::formatValue(u"payments.export.accounting_text_shortened.details"_s,
                                            InstructionFileWriter::paymentName(*rent) +
                                                u": \u201CMiete 03/\u201D"_s));

    // Undoing and redoing make the same files without telling it again.
    undo.undo();
    settle();
    undo.redo();
    settle();
    EXPECT_EQ(alerts.size(), 1);
}

// Swiss banks take no orange or red slips since 30 September 2022. Stored ones still go into
// orders, so that nothing typed is lost, but the user learns which payments the bank may return.
TEST_F(MakeInstructionsTest, AnOrderOfAnOrangeSlipIsWrittenAndWarnsThatBanksNoLongerTakeIt)
{
    Payment *slip = payment(account(u"Zahlung.xml"_s, 1), tomorrow());
    // Turns the plain payment into an orange slip: its kind and form, a postal account instead of
    // an IBAN, and a reference of 2 + 5 × 5 = 27 digits. All four belong together, as the checks
    // go by the kind.
    slip->setRawType(rawValue(PaymentKind::isr));
    slip->setRawViewType(rawValue(PaymentViewType::orange));
    slip->setCreditorAccountID(u"01-162-8"_s);
    slip->setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s);
    Payment *bill = payment(slip->debitAccount(), tomorrow());
    openWindow();
    // The second payment is an ordinary one in the same order. The warning is compared as a whole
    // further down and names the slip only.
    window->makeInstruction({slip, bill});
    settle();

    EXPECT_EQ(files().size(), 1);
    ASSERT_EQ(alerts.size(), 1);
    const AlertDescription &warning = alerts.constFirst();
    EXPECT_EQ(warning.style, AlertDescription::Style::warning);
    EXPECT_EQ(warning.messageText, text("payments.export.retired_slips"));
    EXPECT_EQ(warning.informativeText,
              LocalizedStrings::formatValue(u"payments.export.retired_slips.details"_s,
                                            InstructionFileWriter::paymentName(*slip)));
}

// Makes the same order twice, first with the dialog cancelled and then with a file chosen. The
// dialog is offered the path the account's template would give, and the choice replaces it
// altogether.
TEST_F(MakeInstructionsTest, ACancelledSaveDialogMakesNoOrderButStillAnUndoStep)
{
    defaults.setValue(u"prepareShowSaveDialog"_s, true);
    Payment *rent = payment(account(u"Haupt.xml"_s, 1), tomorrow());
    openWindow();
    window->makeInstruction({rent});

    EXPECT_EQ(proposedPaths, QStringList{folder.filePath(u"Haupt.xml"_s)});
    EXPECT_TRUE(orders().isEmpty());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(rent->listGroup(), SidebarGroup::payments);
    EXPECT_EQ(instructionWindowsShown, 0);
    // The step is there although no order was made, because the undo group is opened before the
    // path is asked for.
    EXPECT_EQ(undo.undoActionName(), text("payments.name_button.prepare"));

    // From here on the recorder answers with a path, so the second run goes through. The name
    // differs from the proposed one to show that the choice counts.
    chosenPath = folder.filePath(u"Gewählt.xml"_s);
    window->makeInstruction({rent});
    EXPECT_EQ(files(), QStringList{u"Gewählt.xml"_s});
    EXPECT_EQ(instructionWindowsShown, 1);
}

// A folder that does not exist costs its own account the order, while the run goes on with the
// next account. That differs from a payment the writer refuses, which takes back the whole run.
TEST_F(MakeInstructionsTest, AMissingFolderSkipsOnlyThatAccountsOrder)
{
    DebitAccount *gone = account(u"Weg.xml"_s, 1);
    gone->setStorageLocation(folder.filePath(u"gibt-es-nicht"_s));
    Payment *lost = payment(gone, tomorrow());
    Payment *kept = payment(account(u"Da.xml"_s, 1), tomorrow());
    openWindow();
    window->makeInstruction({lost, kept});

    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.constFirst().messageText, text("payments.export.directory_missing"));
    EXPECT_EQ(orders().size(), 1);
    EXPECT_EQ(lost->listGroup(), SidebarGroup::payments);
    EXPECT_EQ(kept->listGroup(), SidebarGroup::sent);
    EXPECT_EQ(files(), QStringList{u"Da.xml"_s});
}

// The first account's order is sound and the second cannot be written. Since both belong to one
// run, the sound one is taken back with its file, so that no file is left whose payments are shown
// as open.
TEST_F(MakeInstructionsTest, AnOrderTheWriterRefusesUndoesTheWholeRunWithItsFiles)
{
    Payment *rent = payment(account(u"Haupt.xml"_s, 1), tomorrow());
    DebitAccount *broken = account(u"Kaputt.xml"_s, 1);
    // An account without a number cannot be named as the one to be charged, which is what makes
    // the writer refuse the payment below.
    broken->setNumber(std::nullopt);
    Payment *power = payment(broken, tomorrow());
    openWindow();
    window->makeInstruction({rent, power});

    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.constFirst().messageText, text("payments.export.error.title"));
    // The payment the writer could not write, and the field at fault.
    const QString told = alerts.constFirst().informativeText;
    EXPECT_TRUE(told.contains(InstructionFileWriter::paymentName(*power))) << told.toStdString();
    EXPECT_TRUE(told.contains(text("payment_details.metadata.debit_account")))
        << told.toStdString();
    EXPECT_TRUE(orders().isEmpty());
    EXPECT_TRUE(files().isEmpty()) << "no payment file of payments that are open again";
    EXPECT_EQ(rent->listGroup(), SidebarGroup::payments);
    EXPECT_EQ(power->listGroup(), SidebarGroup::payments);
    EXPECT_EQ(instructionWindowsShown, 0);
    // Undoing after the refused run must not bring back an order that the run itself had already
    // removed.
    undo.undo();
    EXPECT_TRUE(orders().isEmpty());
}

// Eleven payments each within the limit of their currency can add up to more than a DTA file's
// total field holds: the order is refused with its payments named, never written with a total
// cut to its field. A pain.001 control sum has room for the same total.
TEST_F(MakeInstructionsTest, AnOrderWhoseTotalDoesNotFitItsFileIsRefusedWithItsPayments)
{
    // The DTA round has to come first: it expects no orders and no files at all, while the
    // pain.001 round leaves one of each behind. Both rounds share the document and the folder.
    for (const qint32 format : {2, 1}) {
        SCOPED_TRACE(format);
        alerts.clear();
        DebitAccount *from = account(format == 2 ? u"Rupien"_s : u"Rupien.xml"_s, format);
        QList<Payment *> payments;
        for (int i = 1; i <= 11; ++i) {
            Payment *made = payment(from, tomorrow());
            made->setRawType(rawValue(PaymentKind::foreign));
            made->setRawViewType(rawValue(PaymentViewType::international));
            made->setCurrency(u"IDR"_s);
            // Eleven of these add up to 10,999,999,999,999.89, two digits more before the decimal
            // point than a single amount has. Each payment passes on its own and only their sum is
            // too long.
            made->setAmount(platform::Decimal::fromString(u"999999999999.99"_s).value());
            made->setCreditorAccountID(u"1234567890"_s);
            made->setCreditorAgentID(u"BMRIIDJA"_s);
            made->setIsCreditorAgentBIC(true);
            made->setCreditorAgentAddress(nullptr);
            // The number keeps the payments apart, so that the loop below can check that the alert
            // names each of the eleven and not merely one of them.
            made->creditorAddress()->setName(u"Lieferant %1"_s.arg(i));
            made->creditorAddress()->setCountryCode(u"ID"_s);
            payments.append(made);
        }
        openWindow();
        window->makeInstruction(payments);
        settle();
        // The same eleven payments make an order here, which shows that the refusal in the other
        // round comes from the file format and not from the payments.
        if (format == 1) {
            ASSERT_TRUE(alerts.isEmpty()) << alerts.value(0).informativeText.toStdString();
            EXPECT_EQ(orders().size(), 1);
            continue;
        }
        ASSERT_EQ(alerts.size(), 1);
        const QString told = alerts.constFirst().informativeText;
        for (const Payment *made : std::as_const(payments))
            EXPECT_TRUE(told.contains(InstructionFileWriter::paymentName(*made)))
                << told.toStdString();
        EXPECT_TRUE(orders().isEmpty());
        EXPECT_TRUE(files().isEmpty()) << "no file with a cut total";
    }
}

// An account without a format is left out with an alert of its own, and the other account still
// gets its order and file. The payment left out stays in the list of open ones.
TEST_F(MakeInstructionsTest, AnAccountWithoutFileFormatGetsNoOrder)
{
    Payment *rent = payment(account(u"Haupt.xml"_s, 0), tomorrow());
    Payment *power = payment(account(u"Neben.xml"_s, 1), tomorrow());
    openWindow();
    window->makeInstruction({rent, power});

    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.constFirst().informativeText, text("payments.export.error.no_format"));
    EXPECT_EQ(rent->listGroup(), SidebarGroup::payments);
    EXPECT_EQ(power->listGroup(), SidebarGroup::sent);
    EXPECT_EQ(files(), QStringList{u"Neben.xml"_s});
}

// Three payments that fail for different reasons: a kind that goes into no order, a date that was
// yesterday, and a payment not marked as finished. Each is tried alone, so that none of them can
// hide behind the failure of another.
TEST_F(MakeInstructionsTest, PaymentsThatCannotBeMadeIntoOrdersChangeNothing)
{
    DebitAccount *iso = account(u"Haupt.xml"_s, 1);
    Payment *cheque = payment(iso, tomorrow());
    cheque->setRawType(8);
    Payment *late = payment(iso, QDate(2025, 3, 3));
    Payment *incomplete = payment(iso, tomorrow());
    incomplete->setIsDone(false);
    openWindow();
    for (Payment *refused : {cheque, late, incomplete}) {
        window->makeInstruction({refused});
        EXPECT_TRUE(orders().isEmpty());
    }
    // Not even an empty undo step may remain. This works as a test because showing the window has
    // cleared the steps of the set-up.
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(expressSheet());
}

// Nothing is wrong with the payment itself, so the alert has to speak of the account and name the
// menu and the command that activate it again.
TEST_F(MakeInstructionsTest, ADeactivatedAccountIsNamedWithWhereToActivateIt)
{
    DebitAccount *old = account(u"Altes Konto"_s, 1);
    old->setIsActive(false);
    Payment *rent = payment(old, tomorrow());
    openWindow();
    window->makeInstruction({rent});

    EXPECT_TRUE(orders().isEmpty());
    ASSERT_EQ(alerts.size(), 1);
    const AlertDescription &said = alerts.constFirst();
    // The number in the text is the first of the two that account() hands out, as this is the
    // first account of the test. Making another one before it would change the expected sentence.
    EXPECT_EQ(said.messageText, u"Das Belastungskonto «Altes Konto (CH89 0023 5000 0123 4567 8)» "
                                u"ist deaktiviert, darum können seine Zahlungen in keinen "
                                u"Zahlungsauftrag."_s);
    EXPECT_TRUE(said.informativeText.contains(text("general.menu.master_data.debit_accounts")));
    EXPECT_TRUE(said.informativeText.contains(text("master_data.debit_account.activate")));
}

// The command stays enabled for a payment that cannot go, because a disabled button could not tell
// the reason. The reason comes as an alert once the command is used.
TEST_F(MakeInstructionsTest, APassedDateLeavesTheCommandOnAndSaysWhyThePaymentCannotGo)
{
    Payment *late = payment(account(u"Haupt.xml"_s, 1), QDate(2025, 3, 3));
    late->setCreditorAddress(address(u"Anna Beispiel"_s, u"Bern"_s));
    // Three decimals are more than francs have. The alert must show the amount as entered; rounded
    // to two places it would hide what the user typed.
    late->setAmount(platform::Decimal::fromString(u"10.005").value_or(platform::Decimal(0)));
    openWindow();
    select({late});
    ASSERT_TRUE(window->toolbarAction(u"makeInstruction"_s)->isEnabled());
    window->makeInstruction({late});

    ASSERT_EQ(alerts.size(), 1);
    const QString said = alerts.constFirst().informativeText;
    EXPECT_TRUE(said.contains(text("create_payments.error.execution_date_in_past")))
        << said.toStdString();
    // The payment by its creditor and its exact amount.
    EXPECT_TRUE(said.contains(u"Anna Beispiel"_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"10.005"_s)) << said.toStdString();
    EXPECT_TRUE(orders().isEmpty());
}

// Puts its own holiday and its own limit of days into the master data, so that the outcome does
// not depend on real tables. Each case fails for one reason only, and the alert has to carry the
// message for exactly that reason.
TEST_F(MakeInstructionsTest, ExecutionDatesTheFormRefusesOrWarnsOfStopTheOrderWithItsMessage)
{
    // 6 March 2025 is a Thursday, so the weekend rule stays silent and only the holiday can stop
    // the payment. It counts for payments at home and abroad.
    rules.insert(u"Holiday"_s, {{u"dateString"_s, u"2025-03-06"_s},
                                {u"iids"_s, QString()},
                                {u"isDomestic"_s, true},
                                {u"isInternational"_s, true},
                                {u"name"_s, u"ascension_day"_s}});
    rules.insert(u"ConfigurationEntity"_s,
                 {{u"name"_s, u"executionDateValidity"_s},
                  {u"defaultValue"_s, QVariant::fromValue(platform::Decimal(90))}});
    // The dates are chosen against the pinned Tuesday, 4 March 2025: the 8th is the Saturday of
    // that week, and 400 days ahead is Wednesday, 8 April 2026, which only the limit of 90 days
    // can refuse.
    const struct {
        const char *what;
        QDate date;
        QString said;
    } cases[] = {
        {"a Saturday", QDate(2025, 3, 8), text("create_payments.error.weekend_date")},
        {"a bank holiday", QDate(2025, 3, 6),
         LocalizedStrings::formatValue(u"payments_details.bank_holiday_warning"_s,
                                       text("holiday.ascension_day"))},
        {"400 days ahead", today().addDays(400),
         LocalizedStrings::formatInt(u"payments_details.bank_allowed_days"_s, 90)},
        {"yesterday", QDate(2025, 3, 3), text("create_payments.error.execution_date_in_past")},
    };
    DebitAccount *iso = account(u"Haupt.xml"_s, 1);
    openWindow();
    // Each round adds a payment to the document but hands only the new one to the window, so
    // refused payments of earlier rounds have no say.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        window->makeInstruction({payment(iso, c.date)});
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts.constFirst().informativeText.contains(c.said))
            << alerts.constFirst().informativeText.toStdString();
        EXPECT_TRUE(orders().isEmpty());
    }
    // Within the bank's days, on an ordinary banking day, the order is made.
    alerts.clear();
    // 90 days after 4 March is Monday, 2 June 2025. The limit itself still counts as allowed, and
    // the single order found below shows that none of the rounds before made one.
    window->makeInstruction({payment(iso, today().addDays(90))});
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(orders().size(), 1);
}

// The date check is answered once per date, bank and form for a whole order; a holiday of
// payments abroad still stops the one abroad that shares its date with a national one.
TEST_F(MakeInstructionsTest, AHolidayOfPaymentsAbroadStopsTheOneAbroadAmongNationalOnes)
{
    // The holiday counts for payments abroad only. The national payments of the same day may go,
    // and the one abroad may not.
    rules.insert(u"Holiday"_s, {{u"dateString"_s, u"2025-03-06"_s},
                                {u"iids"_s, QString()},
                                {u"isDomestic"_s, false},
                                {u"isInternational"_s, true},
                                {u"name"_s, u"ascension_day"_s}});
    DebitAccount *iso = account(u"Haupt.xml"_s, 1);
    Payment *national = payment(iso, QDate(2025, 3, 6));
    Payment *abroad = payment(iso, QDate(2025, 3, 6));
    abroad->setRawViewType(rawValue(PaymentViewType::international));
    openWindow();
    // The payment abroad comes last on purpose: by then the date has been answered twice for
    // national payments, and an answer remembered by date alone would let it pass. One refused
    // payment stops the whole order.
    window->makeInstruction({national, payment(iso, QDate(2025, 3, 6)), abroad});
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.constFirst().informativeText.contains(LocalizedStrings::formatValue(
        u"payments_details.bank_holiday_warning"_s, text("holiday.ascension_day"))))
        << alerts.constFirst().informativeText.toStdString();
    EXPECT_TRUE(orders().isEmpty());
}

// Payments read afresh from a saved document find their addresses as faults, which the order
// step and its file read a run at a time without keeping them. They must read what the context
// holds: a saved address the bank refuses stops the order, changes not saved yet go into the
// file, and the creditors' names order a group's equal amounts. Both file formats.
TEST_F(MakeInstructionsTest, PaymentsReadAfreshAreJudgedAndWrittenWithTheAddressesTheContextHolds)
{
    // The last field is the pattern by which a creditor's name is found in the file: between the
    // tags of a name element in pain.001, and followed by a blank in a DTA record, as in
    // "<Nm>Anna<" and "Anna ".
    const struct {
        qint32 format;
        QString file;
        const char *name;
    } cases[] = {{1, u"Auftrag.xml"_s, "<Nm>%1<"}, {2, u"Zahlung.dta"_s, "%1 "}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.file.toStdString());
        alerts.clear();
        QTemporaryDir documentFolder;
        auto store = platform::PersistentStore::open(
            documentFolder.filePath(u"Dokument.tarnwick2"_s), documentModel(),
            platform::PersistentStore::Kind::Document);
        ASSERT_TRUE(store);
        // Takes the place of the fixture's context, since account() and payment() insert into that
        // member. This one belongs to a store on disk, because only saved objects can be read
        // afresh.
        context = std::move(platform::ObjectContext::create(*store)).value();
        DebitAccount *from = account(QFileInfo(each.file).completeBaseName(), each.format);
        for (const QString &name : {u"Cora"_s, u"Anna"_s, u"Bea"_s, u"Dino"_s})
            payment(from, tomorrow())->creditorAddress()->setName(name);
        ASSERT_TRUE(context->save());
        // A new context over the same store has nothing loaded yet, so its payments come without
        // their addresses. The objects made above went with the old context, and their pointers
        // must not be used from here on.
        context = std::move(platform::ObjectContext::create(*store)).value();
        context->setUndoManager(&undo);
        const auto fetched = context->fetch(Payment::fetchRequest());
        ASSERT_TRUE(fetched);
        QList<Payment *> read;
        for (platform::ManagedObject *object : *fetched)
            read.append(dynamic_cast<Payment *>(object));
        ASSERT_EQ(read.size(), 4);
        // In the order they were made, without reading an address: Cora, Anna, Bea, Dino.
        std::sort(read.begin(), read.end(), [](const Payment *a, const Payment *b) {
            return a->objectId().primaryKey < b->objectId().primaryKey;
        });
        // Dino's town goes in another context: the saved address the bank refuses.
        {
            // The change has to go through another context and be saved there. Made in the test's
            // own context it would load the address, and the order step would no longer have to
            // read it from the store.
            auto other = std::move(platform::ObjectContext::create(*store)).value();
            const auto theirs = other->fetch(Payment::fetchRequest());
            ASSERT_TRUE(theirs);
            Payment *dino = nullptr;
            for (platform::ManagedObject *object : *theirs)
                if (auto *payment = dynamic_cast<Payment *>(object);
                    payment->creditorAddress()->name() == u"Dino"_s)
                    dino = payment;
            ASSERT_TRUE(dino);
            dino->creditorAddress()->setCity(QString());
            ASSERT_TRUE(other->save());
        }
        QWidget host;
        SavedFilesBar bar(&host);
        PaymentOrderStep step(&host, &bar,
                              [this](const AlertDescription &alert,
                                     MainPageAlertFactory::Completion) { alerts.append(alert); });
        step.setUserDefaults(&defaults);
        step.setInstructionFileWriter(InstructionFileWriter(std::make_shared<SwissFormats>()));
        step.setContext(context.get());

        step.makeInstruction(read);
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts.constFirst().messageText.contains(u"Dino"_s) ||
                    alerts.constFirst().informativeText.contains(u"Dino"_s));
        // Looks for this one name instead of an empty folder, because the file of the first format
        // is still there during the second round.
        EXPECT_FALSE(files().contains(each.file));

        // Neither change saved: the file has what the user sees. Anna's and Cora's addresses
        // are still faults.
        ASSERT_EQ(read[3]->creditorAddress()->name(), u"Dino"_s);
        // Reading the name above has loaded Dino's address into the context, and the town now set
        // exists only there. The store still holds the address without a town, so a step that read
        // the store would refuse the order again.
        read[3]->creditorAddress()->setCity(u"Bern"_s);
        ASSERT_EQ(read[2]->creditorAddress()->name(), u"Bea"_s);
        // The new name keeps its place between Anna and Cora. The old one must be missing from the
        // file, as it is what the store still holds.
        read[2]->creditorAddress()->setName(u"Bella"_s);
        alerts.clear();
        step.makeInstruction(read);
        settle();
        EXPECT_TRUE(alerts.isEmpty());
        ASSERT_TRUE(files().contains(each.file));
        QFile file(folder.filePath(each.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        if (each.format == 1)
            test::expectValidPain001(data);
        const auto pattern = [&each](const char *name) {
            return QString::fromLatin1(each.name).arg(QLatin1StringView(name)).toLatin1();
        };
        EXPECT_FALSE(data.contains(pattern("Bea")));
        // The payments went in as Cora, Anna, Bella and Dino, all with the same amount, and must
        // come out by name. Each place has to lie behind the one before. A missing name gives -1,
        // which is greater than no earlier value, so it fails as well.
        qsizetype last = -1;
        for (const char *name : {"Anna", "Bella", "Cora", "Dino"}) {
            const qsizetype at = data.indexOf(pattern(name));
            EXPECT_GT(at, last) << name;
            last = at;
        }
        // The step kept none of the addresses it read: reading one makes the context's own.
        EXPECT_EQ(read.constFirst()->creditorAddress()->context(), context.get());
    }
}

namespace {

// One payment the file of its account may or may not take, and the verdict expected of every
// place that judges it, for a pain.001 account and for a DTA account.
struct OrderabilityCase {
    const char *name;
    // Makes the one change the case is about to a payment that is acceptable otherwise. The
    // context is passed along for the cases that need to insert a new address.
    std::function<void(Payment &, platform::ObjectContext &)> change;
    bool iso20022Takes;
    bool dtaTakes;
    /// A text the order step's alert holds for the pain.001 account, and for the DTA one.
    QString iso20022Said;
    QString dtaSaid;
};

// Makes the address from scratch with only street, town and country left open. A street of
// std::nullopt leaves the field unset, which is what the case of the missing street needs.
Address *withCity(platform::ObjectContext &context, const std::optional<QString> &street,
                  const QString &city, const QString &country)
{
    Address *made = Address::insertNew(context);
    made->setName(u"Anna Beispiel"_s);
    made->setStreet(street);
    made->setBuildingNo(u"5"_s);
    made->setPostalCode(u"3011"_s);
    made->setCity(city);
    made->setCountryCode(country);
    return made;
}

// Whether the serializer of the order's format writes it, with no other check before it.
bool writesWithoutJudge(PaymentInstruction &order)
{
    const auto formats = std::make_shared<SwissFormats>();
    // The account decides on the file, as it does for a real order; a format other than DTA goes
    // to the pain.001 serializer. Only success matters here, so the data itself is thrown away.
    if (order.debitAccount()->rawFormat() == qint32(DebitAccountFormat::dta)) {
        DTASerialization::Environment environment;
        environment.ibanFormats = formats;
        return DTASerialization(environment).serialize(order).has_value();
    }
    ISO20022Serialization::Environment environment;
    environment.ibanFormats = formats;
    return ISO20022Serialization(environment).data(order).has_value();
}

} // namespace

// Puts each payment before five judges: the validator's completeness check, the writer's refusal,
// the writing of an order, the bare serializer and the window. If they disagreed, a payment could
// be marked as finished and then be refused, or pass the check and fail at the file.
TEST_F(MakeInstructionsTest, EveryJudgeGivesTheSameVerdictAsTheFileItsAccountWrites)
{
    // One character more than the 70 a pain.001 file takes, and so over the 35 of a DTA record as
    // well.
    const QString longName(71, u'N');
    // Lengths are set one past a limit: a message of 141 characters exceeds 140, and one of 106
    // exceeds 3 × 35 = 105, which only DTA minds. The two texts of a case are looked at only for
    // the format that refuses it.
    const QList<OrderabilityCase> cases = {
        {"acceptable", [](Payment &, platform::ObjectContext &) {}, true, true, {}, {}},
        {"name over both files' length",
         [&](Payment &p, platform::ObjectContext &) { p.creditorAddress()->setName(longName); },
         false, false, u"70"_s, u"35"_s},
        {"name over the DTA record's 35",
         [](Payment &p, platform::ObjectContext &) {
             // 36 lies between the two limits, so this name separates the formats: over the 35 of
             // DTA and well within the 70 of pain.001.
             p.creditorAddress()->setName(QString(36, u'N'));
         },
         true,
         false,
         {},
         u"35"_s},
        {"message over 140",
         [](Payment &p, platform::ObjectContext &) { p.setMessage(QString(141, u'm')); }, false,
         false, u"140"_s, u"35"_s},
        {"message over three lines of 35",
         [](Payment &p, platform::ObjectContext &) { p.setMessage(QString(106, u'm')); },
         true,
         false,
         {},
         u"35"_s},
        {"too many message lines",
         [](Payment &p, platform::ObjectContext &) { p.setMessage(u"a\nb\nc\nd"_s); },
         true,
         false,
         {},
         u" 3 "_s},
        {"town over 35",
         [](Payment &p, platform::ObjectContext &c) {
             p.setCreditorAddress(withCity(c, u"Marktgasse"_s, QString(36, u't'), u"CH"_s));
         },
         false, false, u"35"_s, u"35"_s},
        {"missing street",
         [](Payment &p, platform::ObjectContext &c) {
             // Here DTA is the more lenient one: it accepts the address without a street, while
             // pain.001 refuses it and names the address field.
             p.setCreditorAddress(withCity(c, std::nullopt, u"Bern"_s, u"CH"_s));
         },
         false,
         true,
         text("debit_account.address.address"),
         {}},
        {"country CHE",
         [](Payment &p, platform::ObjectContext &c) {
             // Three letters where pain.001 wants the two of "CH". The alert repeats the code, so
             // that the user can see what to correct.
             p.setCreditorAddress(withCity(c, u"Marktgasse"_s, u"Bern"_s, u"CHE"_s));
         },
         false,
         true,
         u"CHE"_s,
         {}},
        {"valid GB IBAN in a TA 830, bank by BIC only",
         [](Payment &p, platform::ObjectContext &) {
             // The IBAN is valid but has 22 characters, one more than the 21 the DTA alert speaks
             // of. The pain.001 file takes it.
             p.setRawType(rawValue(PaymentKind::foreignCurrency));
             p.setRawViewType(rawValue(PaymentViewType::international));
             p.setCurrency(u"USD"_s);
             p.setCreditorAccountID(u"GB82WEST12345698765432"_s);
             p.setCreditorAgentID(u"MIDLGB22"_s);
             p.setIsCreditorAgentBIC(true);
             p.setCreditorAgentAddress(nullptr);
         },
         // A BIC names the bank for pain.001 without its address.
         true,
         false,
         {},
         u"21"_s},
        {"SEPA in dollars",
         [](Payment &p, platform::ObjectContext &) {
             // A SEPA payment is made in euros, so both formats refuse the dollars and name the
             // currency. The IBAN is the one accepted above, which leaves the currency as the only
             // cause.
             p.setRawType(rawValue(PaymentKind::foreignSEPA));
             p.setRawViewType(rawValue(PaymentViewType::international));
             p.setCurrency(u"USD"_s);
             p.setCreditorAccountID(u"GB82WEST12345698765432"_s);
             p.setCreditorAgentAddress(nullptr);
         },
         false, false, u"USD"_s, u"USD"_s},
        {"QR-IBAN without QR reference",
         [](Payment &p, platform::ObjectContext &) {
             // The digits after the check digits, 31999, lie in the range from 30000 to 31999 that
             // marks a QR-IBAN. Such an account needs a QR reference, and payment() sets none.
             p.setRawViewType(rawValue(PaymentViewType::qr));
             p.setCreditorAccountID(u"CH44 3199 9123 0008 8901 2"_s);
         },
         false, false, text("create_payments.error.qr.reference_type"),
         text("create_payments.error.qr.reference_type")},
        {"QR bill with its QR reference",
         [](Payment &p, platform::ObjectContext &) {
             // The same account as before, now with a reference of 27 digits. That settles it for
             // pain.001, while DTA refuses the QR reference itself and says so.
             p.setRawViewType(rawValue(PaymentViewType::qr));
             p.setCreditorAccountID(u"CH44 3199 9123 0008 8901 2"_s);
             p.setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s);
         },
         true,
         false,
         {},
         text("payments.export.reason.qr_reference_dta")},
        {"end-to-end identification of an earlier edition over 35",
         [](Payment &p, platform::ObjectContext &) { p.setEndToEndID(QString(36, u'E')); },
         false,
         true,
         text("payments.export.reason.end_to_end_id"),
         {}},
        {"end-to-end identification of an earlier edition outside the SWIFT set",
         [](Payment &p, platform::ObjectContext &) { p.setEndToEndID(u"Réf_2027#1&<x>"_s); },
         false,
         true,
         text("payments.export.reason.end_to_end_id"),
         {}},
        {"end-to-end identification of blanks",
         [](Payment &p, platform::ObjectContext &) { p.setEndToEndID(u"   "_s); },
         false,
         true,
         text("payments.export.reason.end_to_end_id"),
         {}},
        {"creditor reference beside three full message lines",
         [](Payment &p, platform::ObjectContext &) {
             // 105 characters fill the three lines of 35 exactly and would fit alone. The
             // reference needs room in the same place of the DTA record, so together they are too
             // much; pain.001 keeps the two apart.
             p.setReferenceNumber(u"RF18 5390 0754 7034"_s);
             p.setMessage(QString(105, u'm'));
         },
         true,
         false,
         {},
         u"35"_s},
        {"BIC in lower case",
         [](Payment &p, platform::ObjectContext &) {
             // Apart from the case of its letters the BIC is the one pain.001 accepted further up.
             // Neither format turns it into capitals; both refuse it as it was typed.
             p.setRawType(rawValue(PaymentKind::foreign));
             p.setRawViewType(rawValue(PaymentViewType::international));
             p.setCurrency(u"EUR"_s);
             p.setCreditorAccountID(u"GB82WEST12345698765432"_s);
             p.setCreditorAgentID(u"midlgb22"_s);
             p.setIsCreditorAgentBIC(true);
             p.setCreditorAgentAddress(nullptr);
         },
         false, false, text("create_payments.error.international.bic"),
         text("create_payments.error.international.bic")},
        {"creditor name of emoji only",
         [](Payment &p, platform::ObjectContext &) {
             // The field is filled, so a mere test for emptiness would let it pass. Neither file
             // can write these characters, and the alert points to the name.
             p.creditorAddress()->setName(u"\U0001F600\U0001F680"_s);
         },
         false, false, text("debit_account.address.name"), text("debit_account.address.name")},
        {"amount with a third decimal",
         [](Payment &p, platform::ObjectContext &) {
             // The fallback of 0 only serves to unwrap the parsed value. The alert must show
             // 10.005 in full, because an amount rounded to two places would look correct.
             p.setAmount(platform::Decimal::fromString(u"10.005").value_or(platform::Decimal(0)));
         },
         false, false, u"10.005"_s, u"10.005"_s},
    };
    DebitAccount *iso = account(u"Haupt.xml"_s, 1);
    DebitAccount *dta = account(u"Haupt.dta"_s, 2);
    openWindow();
    const InstructionFileWriter writer(std::make_shared<SwissFormats>());
    for (const OrderabilityCase &each : cases) {
        for (DebitAccount *from : {iso, dta}) {
            const bool takes = from == iso ? each.iso20022Takes : each.dtaTakes;
            SCOPED_TRACE(std::string(each.name) + (from == iso ? " (pain.001)" : " (DTA)"));
            Payment *made = payment(from, tomorrow());
            // Applied anew for each account, to a payment made for this round, so nothing a judge
            // did for pain.001 can colour the DTA verdict.
            each.change(*made, *context);
            // The completeness mark.
            EXPECT_EQ(PaymentValidator::isDone(*made), takes);
            // The order step's check.
            const auto refusal = writer.refusal(*made);
            EXPECT_EQ(!refusal, takes);
            // The writer, on an order of this payment alone.
            const QList<PaymentInstruction *> written = writePaymentOrders(
                {made}, *context, false, writer,
                {[&](const DebitAccount &) { return std::optional(folder.filePath(u"judged"_s)); },
                 [](const InstructionFileWriter::Error &) {}});
            EXPECT_EQ(!written.isEmpty(), takes);
            // The order is removed again so that the payment is free for the next judge; otherwise
            // it would already belong to an order.
            for (PaymentInstruction *order : written)
                deletePaymentOrder(order, *context);
            // The file's own writer, asked without the order step in front of it.
            const QList<PaymentInstruction *> unjudged =
                makePaymentInstructions({made}, *context, false);
            // One order comes out whatever the case expects, since making orders does not judge
            // the payments. It is the serializer below that has to refuse.
            ASSERT_EQ(unjudged.size(), 1);
            EXPECT_EQ(writesWithoutJudge(*unjudged.first()), takes);
            deletePaymentOrder(unjudged.first(), *context);
            // The order step as the user meets it: an order, or an alert that says why not.
            alerts.clear();
            window->makeInstruction({made});
            EXPECT_EQ(alerts.isEmpty(), takes);
            // The check above has already reported a missing alert. The second condition keeps
            // constFirst() from reading an empty list, so the remaining cases still run.
            if (!takes && !alerts.isEmpty()) {
                const QString said = alerts.constFirst().informativeText;
                EXPECT_TRUE(said.contains(from == iso ? each.iso20022Said : each.dtaSaid))
                    << said.toStdString();
                EXPECT_TRUE(said.contains(InstructionFileWriter::paymentName(*made)))
                    << said.toStdString();
            }
            // The payment is removed before the next one is made, so that each case has a single
            // payment under test.
            made->setIsDone(false);
            context->deleteObject(made);
        }
    }
}

// One payment is one "Zahlung", named; a long list names the first and counts the rest.
TEST(ExpressAlertViewController, OnePaymentIsSingularAndAManyAreCounted)
{
    // Supplies sample payments without a window or a payment order, which is all the sheet needs
    // to build its texts.
    test::PrintFixture fixture;
    ExpressAlertViewController sheet;
    sheet.setLatePayments({fixture.samplePayments().constFirst()});
    EXPECT_EQ(sheet.titleLabel()->text(), LocalizedStrings::lookup(u"express_alert.title.one"_s));
    EXPECT_TRUE(sheet.messageLabel()->text().startsWith(u"1 Zahlung "_s))
        << sheet.messageLabel()->text().toStdString();

    QList<const Payment *> many;
    // Twelve payments are more than the sheet lists one by one, and their numbered titles keep
    // them apart.
    for (int index = 0; index < 12; ++index)
        many.append(fixture.payment("5", u"CHF"_s, u"Zahlung %1"_s.arg(index)));
    sheet.setLatePayments(many);
    const QString message = sheet.messageLabel()->text();
    EXPECT_TRUE(message.startsWith(u"12 Zahlungen "_s));
    // Seven payments are named and an eighth point stands for the rest: 7 + 5 = 12, which is why
    // the text checked next counts five more.
    EXPECT_EQ(message.count(u"<br>• "_s), 8);
    EXPECT_TRUE(message.contains(LocalizedStrings::formatInt(u"express_alert.more"_s, 5)));
}

// Covers two payments, the smallest number that takes the plural, and the answer the sheet gives
// when the user goes on without touching the express box.
TEST(ExpressAlertViewController, TextsFollowTheCount)
{
    test::PrintFixture fixture;
    const QList<Payment *> sample = fixture.samplePayments();
    ExpressAlertViewController sheet;
    sheet.setLatePayments({sample.at(0), sample.at(1)});
    EXPECT_EQ(sheet.titleLabel()->text(), LocalizedStrings::lookup(u"express_alert.title.many"_s));
    const QString message = sheet.messageLabel()->text();
    EXPECT_TRUE(message.startsWith(LocalizedStrings::formatInt(u"express-alert.first-part"_s, 2)));
    // Each payment by name and amount, escaped.
    for (const Payment *payment : {sample.at(0), sample.at(1)})
        EXPECT_TRUE(message.contains(u"<br>• "_s +
                                     InstructionFileWriter::paymentName(*payment).toHtmlEscaped()))
            << message.toStdString();
    // The message is rich text, so a name with & or < has to be escaped; as it stands, "<AG>"
    // would be read as a tag and vanish from the text.
    EXPECT_TRUE(message.contains(u"Müller &amp; Söhne &lt;AG&gt;"_s));
    EXPECT_TRUE(message.contains(
        u"<b>"_s + LocalizedStrings::lookup(u"express_alert.bold_part"_s).toHtmlEscaped() +
        u"</b>"_s));
    // Records that the completion ran at all. The expectation inside it would otherwise pass
    // unnoticed if the button never called it.
    bool called = false;
    sheet.setCompletion([&called](bool express) {
        called = true;
        EXPECT_FALSE(express);
    });
    sheet.continueButton()->click();
    EXPECT_TRUE(called);
}

} // namespace
} // namespace tarnwick
