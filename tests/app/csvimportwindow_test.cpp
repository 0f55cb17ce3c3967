#include "tabwalk.h"

#include <support/rules/csvfixture.h>

#include <app/document.h>
#include <app/documentscenes.h>
#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymenttypeviewcontroller.h>
#include <import/csv/csverrorlist.h>
#include <import/csv/csvpaymentstablemodel.h>
#include <importwizard/csv/csverrorlistviewcontroller.h>
#include <importwizard/csv/csvfinishimportingviewcontroller.h>
#include <importwizard/csv/csvgeneratingpaymentsviewcontroller.h>
#include <importwizard/csv/csvimportscenes.h>
#include <importwizard/csv/csvimportservices.h>
#include <importwizard/csv/csvimportsummaryviewcontroller.h>
#include <importwizard/csv/csvimportwindowcontroller.h>
#include <importwizard/csv/csvoptionsviewcontroller.h>
#include <importwizard/csv/csvpaymentslistviewcontroller.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <platform/clock.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>
#include <ui/chooselocationbutton.h>
#include <ui/documentwindow.h>
#include <ui/errortextfield.h>
#include <ui/hint.h>
#include <ui/navigationviewcontroller.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::debitNumber;
using test::paymentLine;
using Action = CSVAfterImporting::Action;
using Case = CSVPaymentDeserializer::Error::Case;

/// An open document with one finished debit account, the CSV import's dialogs answered at once,
/// its alerts recorded and its settings in a file of the test. The clock stands at Wednesday
/// 13 January 2027, two days before the lines' execution date.
class CSVImportWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerDocumentScenes();
        registerCSVImportScenes();
    }

    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", trash.path().toUtf8());
        defaults = std::make_unique<platform::UserDefaults>(folder.filePath(u"defaults"_s));
        CSVImportServices services;
        services.chooseCSVFile = [this](QWidget *, CSVImportServices::Chosen chosen) {
            chosen(nextFile);
        };
        services.chooseFolder = [this](QWidget *, const QString &,
                                       CSVImportServices::Chosen chosen) { chosen(nextFolder); };
        services.chooseLogFile = [this](QWidget *, CSVImportServices::Chosen chosen) {
            chosen(logPath);
        };
        services.openHelpAnchor = [this](const QString &anchor) { helpAnchors.append(anchor); };
        services.runAlert = [this](QWidget *, const AlertDescription &alert) {
            alerts.append(alert);
        };
        services.askAlert = [this](QWidget *, const AlertDescription &alert) {
            questions.append(alert);
            return answer;
        };
        services.masterData = [this] { return fixture.masterDataStore(); };
        services.defaults = [this]() -> platform::UserDefaults & { return *defaults; };
        CSVImportServices::setShared(services);
        platform::Clock::pinNow(QDateTime(QDate(2027, 1, 13), QTime(10, 0)));

        DocumentServices documentServices;
        documentServices.runAlert = [](const AlertDescription &) { return 0; };
        document = std::make_unique<Document>(documentServices);
        ASSERT_TRUE(document->configurePersistentStore(folder.filePath(u"Konto.tarnwick"_s)));
        DebitAccount *account = DebitAccount::create(context());
        account->setName(u"Lohnkonto"_s);
        account->setNumber(debitNumber);
        // The files name the holder as the one who orders.
        Address *holder = Address::insertNew(context());
        holder->setName(u"Muster AG"_s);
        account->setAddress(holder);
        account->setRawFormat(1);
        account->setIsDone(true);
        account->setIsActive(true);
        ASSERT_TRUE(context().save().has_value());
        // The document stays open while its import windows come and go.
        document->addWindowController(new DocumentWindowController(u"Zahlungen"_s));
    }

    void TearDown() override
    {
        document.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CSVImportServices::setShared(std::nullopt);
        platform::Clock::pinNow(std::nullopt);
        qunsetenv("XDG_DATA_HOME");
    }

    platform::ObjectContext &context() { return *document->managedObjectContext(); }

    /// Opens the import window as the document's menu item does.
    CSVImportWindowController *openWindow()
    {
        document->csvImportAction();
        CSVImportWindowController *found = nullptr;
        for (DocumentWindowController *window : document->windowControllers())
            if (auto *import = dynamic_cast<CSVImportWindowController *>(window))
                found = import;
        if (found)
            found->navigation()->setTransitionDuration(0);
        return found;
    }

    /// The screen of class T once the frame shows it and rests.
    template<class T>
    static T *waitForScreen(CSVImportWindowController *window)
    {
        T *shown = nullptr;
        const bool arrived = QTest::qWaitFor(
            [&] {
                NavigationViewController *navigation = window->navigation();
                shown = dynamic_cast<T *>(navigation->currentController());
                return shown && !navigation->isTransitioning();
            },
            10000);
        EXPECT_TRUE(arrived) << typeid(T).name();
        return arrived ? shown : nullptr;
    }

    static bool waitUntilClosed(const QPointer<CSVImportWindowController> &window)
    {
        return QTest::qWaitFor([&] { return window.isNull(); }, 10000);
    }

    /// Waits for the summary that ends the import and closes the window with it.
    static CSVImportSummary closeOnSummary(const QPointer<CSVImportWindowController> &window)
    {
        auto *summary = waitForScreen<CSVImportSummaryViewController>(window);
        if (!summary)
            return {};
        const CSVImportSummary shown = summary->summary();
        QTest::mouseClick(summary->closeButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntilClosed(window));
        return shown;
    }

    static QStringList rowsOf(const QListWidget *list)
    {
        QStringList rows;
        for (int row = 0; row < list->count(); ++row)
            rows.append(list->item(row)->text());
        return rows;
    }

    /// Chooses \a path and the delimiter on the options screen and continues.
    void startImport(CSVImportWindowController *window, const QString &path,
                     CSVDelimiter delimiter = CSVDelimiter::semicolon)
    {
        CSVOptionsViewController *options = window->optionsViewController();
        ASSERT_NE(options, nullptr);
        nextFile = path;
        QTest::mouseClick(options->chooseFileButton(), Qt::LeftButton);
        ASSERT_TRUE(options->continueButton()->isEnabled());
        options->separatorTypePopUp()->setCurrentIndex(int(delimiter));
        QTest::mouseClick(options->continueButton(), Qt::LeftButton);
    }

    QList<Payment *> documentPayments()
    {
        QList<Payment *> payments;
        const auto fetched = context().fetch(Payment::fetchRequest());
        if (fetched) {
            for (platform::ManagedObject *object : *fetched)
                payments.append(dynamic_cast<Payment *>(object));
        }
        return payments;
    }

    static QString creditorName(const Payment *payment)
    {
        const Address *address = payment->creditorAddress();
        return address ? address->name().value_or(QString()) : QString();
    }

    QTemporaryDir trash;
    QTemporaryDir folder;
    test::CSVFixture fixture;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<Document> document;
    QString nextFile;
    QString nextFolder;
    QString logPath;
    QStringList helpAnchors;
    QList<AlertDescription> alerts;
    QList<AlertDescription> questions;
    /// The button the questions are answered with.
    int answer = 0;
};

TEST_F(CSVImportWindowTest, ShowsTheReadPaymentsAndErrorsAndImportsOnlyTheChosenValidOnes)
{
    const QString path = fixture.writeFile(
        u"payments.csv"_s,
        QStringList{paymentLine({{15, u"Anna Aebi"_s}}), paymentLine({{0, u"9"_s}}),
                    paymentLine({{15, u"Beat Brun"_s}, {2, u"80.00"_s}}),
                    paymentLine({{15, u"Clara Christ"_s}, {4, u"someday"_s}}), u"not a payment"_s}
            .join(u'\n')
            .toUtf8());
    QPointer<CSVImportWindowController> window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), LocalizedStrings::generalWindowsCsvImport() + u" – Konto"_s);
    startImport(window, path);

    CSVPaymentsListViewController *list = waitForScreen<CSVPaymentsListViewController>(window);
    ASSERT_NE(list, nullptr);
    CSVPaymentsTableModel *rows = list->tableModel();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(list->textLabel()->text(), u"Total 3 Zahlungen, 2 gültig, 1 ungültig"_s);
    EXPECT_EQ(list->invalidLinesLabel()->text(), u"2 Zeilen konnten nicht gelesen werden."_s);
    EXPECT_TRUE(list->invalidLinesLabel()->isVisible());
    const int name = CSVPaymentsTableModel::column(TableLayoutColumnID::addressName);
    const int amount = CSVPaymentsTableModel::column(TableLayoutColumnID::amount);
    EXPECT_EQ(rows->index(0, name).data().toString(), u"Anna Aebi"_s);
    EXPECT_EQ(rows->index(1, amount).data().toString(), u"80.00"_s);
    EXPECT_EQ(rows->index(0, CSVPaymentsTableModel::column(TableLayoutColumnID::debitAccount))
                  .data()
                  .toString(),
              u"Lohnkonto"_s);
    // Valid and invalid rows carry different marks.
    const auto mark = [rows](int row) {
        return rows->index(row, CSVPaymentsTableModel::iconColumn)
            .data(Qt::DecorationRole)
            .value<QPixmap>()
            .toImage();
    };
    EXPECT_FALSE(mark(0).isNull());
    EXPECT_EQ(mark(0), mark(1));
    EXPECT_NE(mark(0), mark(2));
    // The mark of an invalid line says why, and so does the list below the table, line by line.
    const auto why = [rows](int row) {
        return rows->index(row, CSVPaymentsTableModel::iconColumn).data(Qt::ToolTipRole).toString();
    };
    const QString noDate = LocalizedStrings::lookup(u"import_csv.reason.no_date"_s);
    EXPECT_EQ(why(0), QString());
    EXPECT_EQ(why(2), noDate);
    EXPECT_EQ(rows->headerData(2, Qt::Vertical).toString(), u"4"_s);
    EXPECT_FALSE(list->editButton()->isEnabled());
    EXPECT_FALSE(list->removeButton()->isEnabled());
    // The reading below the list went through every line of the file.
    auto *reading =
        dynamic_cast<CSVGeneratingPaymentsViewController *>(window->navigation()->controllers()[1]);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->progressIndicator()->maximum(), 5);
    EXPECT_EQ(reading->progressIndicator()->value(), 5);
    // The header's menu hides and shows the columns of the payments table.
    ASSERT_NE(list->columnMenu(), nullptr);
    const QList<QAction *> columns = list->columnMenu()->actions();
    ASSERT_EQ(columns.size(), 12);
    EXPECT_EQ(columns.first()->text(), LocalizedStrings::paymentsHeadersPopupExecutionDate());
    columns.first()->trigger();
    EXPECT_TRUE(list->tableView()->isColumnHidden(
        CSVPaymentsTableModel::column(TableLayoutColumnID::date)));
    EXPECT_FALSE(columns.first()->isChecked());

    // The refused lines, by their numbers in the file, shown in the window and saved as shown.
    CSVErrorListViewController *issues = list->issuesView();
    ASSERT_TRUE(issues->isVisible());
    EXPECT_FALSE(list->moveDatesButton()->isVisible());
    const QStringList refused = {
        u"Zeile 2: Unbekannte Zahlungsart «9»; erlaubt sind 1, 2, 2.1, 2.2, 3, 4 und 6."_s,
        u"Zeile 4: "_s + noDate, CSVErrorList::rowText({{Case::invalidFieldsCount, 1}, 4})};
    EXPECT_EQ(rowsOf(issues->tableView()), refused);
    // Choosing a refused payment's entry shows its row.
    Q_EMIT issues->tableView()->itemActivated(issues->tableView()->item(1));
    EXPECT_EQ(list->tableView()->selectionModel()->selectedRows().value(0).row(), 2);
    list->tableView()->clearSelection();
    logPath = QDir(fixture.folder()).filePath(u"errors.txt"_s);
    QTest::mouseClick(issues->saveLogButton(), Qt::LeftButton);
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), refused.join(u'\n'));
    // A list that cannot be written is told, not silently missing.
    logPath = QDir(fixture.folder()).filePath(u"missing/errors.txt"_s);
    QTest::mouseClick(issues->saveLogButton(), Qt::LeftButton);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.takeFirst().messageText, LocalizedStrings::importCsvErrorListSaveLogFailed());

    // Beat is taken out of the import; Clara stays behind as invalid.
    list->tableView()->selectRow(1);
    EXPECT_TRUE(list->editButton()->isEnabled());
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(list->textLabel()->text(), u"Total 2 Zahlungen, 1 gültig, 1 ungültig"_s);
    EXPECT_TRUE(documentPayments().isEmpty());

    // The import ends with what it did; the refused lines are still there to read.
    QTest::mouseClick(list->continueButton(), Qt::LeftButton);
    auto *summary = waitForScreen<CSVImportSummaryViewController>(window);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->textLabel()->text(),
              u"1 Zahlung wurde ins Dokument übernommen. Summe: CHF\u00A0120.50.\n"
              u"2 Zeilen wurden abgelehnt.\n"
              u"1 unvollständige Zahlung wurde nicht übernommen.\n"
              u"1 Zahlung haben Sie aus dem Import entfernt."_s);
    EXPECT_EQ(rowsOf(summary->issuesView()->tableView()), refused);
    EXPECT_TRUE(questions.isEmpty());
    ASSERT_FALSE(closeOnSummary(window).issues.isEmpty());
    const QList<Payment *> imported = documentPayments();
    ASSERT_EQ(imported.size(), 1);
    EXPECT_EQ(creditorName(imported.first()), u"Anna Aebi"_s);
    EXPECT_EQ(imported.first()->debitAccount()->name(), u"Lohnkonto"_s);
    // The copies are edits of the document like any other, saved with it.
    EXPECT_TRUE(context().hasChanges());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(defaults->value<QString>(u"csv_lastDelimiterUsed"_s), u";"_s);
}

// A user's second file: the payment of the first again, two on a weekend, one without the
// creditor's town. The weekend ones are told with the next possible day and moved there on
// request, as the order step would refuse them; the twin is left out when the user says so;
// amounts read as everywhere else; the summary and the saved list tell what happened.
TEST_F(CSVImportWindowTest, WarnsOfWeekendsAndTwinsAndEndsWithASummary)
{
    QPointer<CSVImportWindowController> window = openWindow();
    startImport(window, fixture.writeFile(u"first.csv"_s, paymentLine().toUtf8()));
    CSVPaymentsListViewController *list = waitForScreen<CSVPaymentsListViewController>(window);
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->continueButton(), Qt::LeftButton);
    ASSERT_EQ(closeOnSummary(window).imported, 1);

    const QStringList lines = {
        paymentLine(),
        paymentLine({{4, u"16.01.2027"_s}, {2, u"1250.5"_s}, {15, u"Samstag AG"_s}}),
        paymentLine({{4, u"17.01.2027"_s}, {2, u"99.95"_s}}),
        paymentLine({{18, u""_s}, {2, u"10"_s}}),
    };
    window = openWindow();
    startImport(window, fixture.writeFile(u"second.csv"_s, lines.join(u'\n').toUtf8()));
    list = waitForScreen<CSVPaymentsListViewController>(window);
    ASSERT_NE(list, nullptr);
    CSVPaymentsTableModel *rows = list->tableModel();
    EXPECT_EQ(list->textLabel()->text(),
              u"Total 4 Zahlungen, 0 gültig, 3 mit Warnung, 1 ungültig"_s);
    const int amount = CSVPaymentsTableModel::column(TableLayoutColumnID::amount);
    const int date = CSVPaymentsTableModel::column(TableLayoutColumnID::date);
    EXPECT_EQ(rows->index(1, amount).data().toString(), u"1’250.50"_s);
    const auto mark = [rows](int row) {
        return rows->index(row, CSVPaymentsTableModel::iconColumn)
            .data(Qt::DecorationRole)
            .value<QIcon>()
            .pixmap(16)
            .toImage();
    };
    EXPECT_EQ(mark(0), mark(1));
    EXPECT_NE(mark(1), rows->index(3, CSVPaymentsTableModel::iconColumn)
                           .data(Qt::DecorationRole)
                           .value<QPixmap>()
                           .toImage());
    EXPECT_TRUE(rows->index(1, date).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(rows->index(0, date).data(Qt::ForegroundRole).isValid());
    const QString twin =
        u"Warnung – "_s + LocalizedStrings::lookup(u"import_csv.issue.duplicate"_s);
    EXPECT_EQ(rowsOf(list->issuesView()->tableView()),
              (QStringList{u"Zeile 1: "_s + twin,
                           u"Zeile 2: Warnung – Das Ausführungsdatum Sa., 16.01.2027 fällt auf ein "
                           u"Wochenende. Nächstmöglicher Ausführungstag: Mo., 18.01.2027."_s,
                           u"Zeile 3: Warnung – Das Ausführungsdatum So., 17.01.2027 fällt auf ein "
                           u"Wochenende. Nächstmöglicher Ausführungstag: Mo., 18.01.2027."_s,
                           u"Zeile 4: Begünstigter: Ort fehlt"_s}));
    EXPECT_EQ(rows->index(1, CSVPaymentsTableModel::iconColumn).data(Qt::ToolTipRole).toString(),
              list->issuesView()->tableView()->item(1)->text().section(u" – "_s, 1));

    // Moved on request, the weekend payments lose their warning; the twin keeps its own.
    ASSERT_TRUE(list->moveDatesButton()->isVisible());
    QTest::mouseClick(list->moveDatesButton(), Qt::LeftButton);
    EXPECT_FALSE(list->moveDatesButton()->isVisible());
    EXPECT_EQ(rows->index(1, date).data().toString(), u"18.01.2027"_s);
    EXPECT_EQ(list->textLabel()->text(),
              u"Total 4 Zahlungen, 2 gültig, 1 mit Warnung, 1 ungültig"_s);
    EXPECT_EQ(list->issuesView()->tableView()->count(), 2);

    // The twin is asked about; left out, it does not reach the document a second time.
    QTest::mouseClick(list->continueButton(), Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first().messageText, u"1 Zahlung ist bereits im Dokument."_s);
    auto *summary = waitForScreen<CSVImportSummaryViewController>(window);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->textLabel()->text(),
              u"2 Zahlungen wurden ins Dokument übernommen. Summe: CHF\u00A01’350.45.\n"
              u"1 unvollständige Zahlung wurde nicht übernommen.\n"
              u"1 Zahlung, die bereits im Dokument war, wurde ausgelassen."_s);
    logPath = QDir(fixture.folder()).filePath(u"second.txt"_s);
    QTest::mouseClick(summary->issuesView()->saveLogButton(), Qt::LeftButton);
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()),
              u"Zeile 1: "_s + twin + u"\nZeile 4: Begünstigter: Ort fehlt"_s);
    // The line left behind can be saved as it was, to be mended and imported again.
    logPath = QDir(fixture.folder()).filePath(u"refused.csv"_s);
    ASSERT_TRUE(summary->issuesView()->saveLinesButton()->isEnabled());
    QTest::mouseClick(summary->issuesView()->saveLinesButton(), Qt::LeftButton);
    QFile refused(logPath);
    ASSERT_TRUE(refused.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(refused.readAll()), lines.at(3) + u'\n');
    closeOnSummary(window);
    EXPECT_EQ(documentPayments().size(), 3);
    EXPECT_TRUE(alerts.isEmpty());
}

// The program's own question about the twins: Escape answers it as its Cancel does, and the
// list stays as it was.
TEST(CSVImportQuestions, EscapeAnswersTheDuplicatesQuestionAsCancel)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const AlertDescription question{
        u"1 Zahlung ist bereits im Dokument."_s,
        QString(),
        AlertDescription::Style::warning,
        {LocalizedStrings::lookup(u"import_csv.duplicates.skip"_s),
         LocalizedStrings::lookup(u"import_csv.duplicates.import_all"_s),
         LocalizedStrings::generalButtonCancel()}};
    QTimer escape;
    bool pressed = false;
    QObject::connect(&escape, &QTimer::timeout, &escape, [&escape, &pressed] {
        auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!shown)
            return;
        if (!pressed) {
            pressed = true;
            QTest::keyClick(shown, Qt::Key_Escape);
            return;
        }
        // Still open after Escape: closed by its first button, so that the test ends.
        escape.stop();
        ADD_FAILURE() << "Escape left the question open";
        shown->buttons().first()->click();
    });
    escape.start(0);
    EXPECT_EQ(CSVImportServices::system().askAlert(&window, question), 2);
}

// The list is where the user reads and mends the lines: it opens wide enough for the columns
// and the reasons, and whole on the screen (run again on 1024 x 600, see the CMake file).
TEST_F(CSVImportWindowTest, TheListOpensReadableAndWithinTheScreen)
{
    QPointer<CSVImportWindowController> window = openWindow();
    ASSERT_NE(window, nullptr);
    const QStringList lines = {paymentLine(), paymentLine({{18, u""_s}})};
    startImport(window, fixture.writeFile(u"size.csv"_s, lines.join(u'\n').toUtf8()));
    CSVPaymentsListViewController *list = waitForScreen<CSVPaymentsListViewController>(window);
    ASSERT_NE(list, nullptr);
    const QRect screen = window->screen()->availableGeometry();
    // The window itself grows, not only the list inside its scroll area.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->width() >= 740; }, 10000)) << window->width();
    EXPECT_GE(window->height(), 420);
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on "
        << screen.width() << "x" << screen.height();
    EXPECT_TRUE(list->issuesView()->isVisible());
    EXPECT_GE(list->issuesView()->tableView()->height(), 40);
    EXPECT_TRUE(list->continueButton()->isVisible());
    window->close();
}

// A keyboard user goes through every step: Tab follows each form as it reads and reaches every
// control, Return goes on, Escape cancels (run again on 1024 x 600, see the CMake file).
TEST_F(CSVImportWindowTest, EveryStepTabsInReadingOrderReturnGoesOnAndEscapeCancels)
{
    const QStringList lines = {
        paymentLine(),
        paymentLine({{4, u"16.01.2027"_s}, {15, u"Samstag AG"_s}}),
        paymentLine({{18, u""_s}}),
        u"not a payment"_s,
    };
    nextFile = fixture.writeFile(u"walk.csv"_s, lines.join(u'\n').toUtf8());
    const auto walk = [](QWidget *window) {
        QString trap;
        const QList<QWidget *> chain = test::tabChain(*window, trap);
        EXPECT_TRUE(trap.isEmpty()) << "Tab stays in " << trap.toStdString();
        const QStringList wrong = test::stepsAgainstReadingOrder(chain, *window);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u"\n"_s).toStdString() << "\nin "
                                     << test::describeChain(chain).toStdString();
        const auto children = window->findChildren<QWidget *>();
        for (QWidget *control : children) {
            if (control->isVisible() && control->isEnabled() &&
                (control->focusPolicy() & Qt::TabFocus) && !control->focusProxy() &&
                control->window() == window) {
                EXPECT_TRUE(chain.contains(control))
                    << test::describe(control).toStdString() << " not in "
                    << test::describeChain(chain).toStdString();
            }
        }
    };
    const auto press = [](QWidget *window, Qt::Key key) {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused && focused->window() == window ? focused : window, key);
    };
    const auto show = [](QWidget *window) {
        window->show();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    };

    // The options: Escape closes the window.
    QPointer<CSVImportWindowController> window = openWindow();
    ASSERT_NE(window, nullptr);
    show(window);
    walk(window);
    press(window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntilClosed(window));

    // The file chosen with Space on its button; Return from the next field reads it.
    window = openWindow();
    show(window);
    CSVOptionsViewController *options = window->optionsViewController();
    options->separatorTypePopUp()->setCurrentIndex(int(CSVDelimiter::semicolon));
    options->chooseFileButton()->setFocus();
    QTest::keyClick(options->chooseFileButton(), Qt::Key_Space);
    ASSERT_TRUE(options->continueButton()->isEnabled());
    // Return on a button with the focus presses that button, as in any dialog: on from it first.
    press(window, Qt::Key_Tab);
    press(window, Qt::Key_Return);
    CSVPaymentsListViewController *list = waitForScreen<CSVPaymentsListViewController>(window);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() >= 740; }, 10000));
    EXPECT_TRUE(list->isAncestorOf(QApplication::focusWidget()));
    walk(window);

    // Return on a reason shows its payment and stays; Return elsewhere imports.
    QListWidget *reasons = list->issuesView()->tableView();
    reasons->setFocus();
    reasons->setCurrentRow(0); // line 2, the weekend
    press(window, Qt::Key_Return);
    const QModelIndexList selected = list->tableView()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 1);
    EXPECT_EQ(window->navigation()->currentController(), list);
    list->tableView()->setFocus();
    press(window, Qt::Key_Return);
    auto *summary = waitForScreen<CSVImportSummaryViewController>(window);
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->isAncestorOf(QApplication::focusWidget()));
    walk(window);
    press(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntilClosed(window));
    const qsizetype imported = documentPayments().size();
    EXPECT_EQ(imported, 2);

    // Escape on the list: nothing more reaches the document.
    window = openWindow();
    show(window);
    startImport(window, nextFile);
    list = waitForScreen<CSVPaymentsListViewController>(window);
    ASSERT_NE(list, nullptr);
    press(window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntilClosed(window));
    EXPECT_EQ(documentPayments().size(), imported);
}

TEST_F(CSVImportWindowTest, AnEditedInvalidPaymentCountsAsValidOnceTheEditorSavedIt)
{
    const QString path =
        fixture.writeFile(u"payments.csv"_s, paymentLine({{4, u"someday"_s}}).toUtf8() + "\n" +
                                                 paymentLine().toUtf8() + "\n");
    QPointer<CSVImportWindowController> window = openWindow();
    startImport(window, path);
    CSVPaymentsListViewController *list = waitForScreen<CSVPaymentsListViewController>(window);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->invalidPaymentsCount(), 1);
    EXPECT_EQ(list->textLabel()->text(), u"Total 2 Zahlungen, 1 gültig, 1 ungültig"_s);
    // Every line was read: nothing about unreadable lines stands beside the invalid payment.
    EXPECT_FALSE(list->invalidLinesLabel()->isVisible());

    list->tableView()->selectRow(0);
    QTest::mouseClick(list->editButton(), Qt::LeftButton);
    QPointer<QWidget> editor = list->controller();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    // The editor's save marks the payment done.
    list->tableModel()->payments().first()->setIsDone(true);
    editor->close();
    EXPECT_EQ(list->invalidPaymentsCount(), 0);
    EXPECT_EQ(list->textLabel()->text(), u"Total 2 Zahlungen, 2 gültig, 0 ungültig"_s);

    QTest::mouseClick(list->continueButton(), Qt::LeftButton);
    EXPECT_EQ(closeOnSummary(window).imported, 2);
    EXPECT_EQ(documentPayments().size(), 2);
}

// The import's editor judges a line as the import did: saved as it was read, a line the import
// asked the creditor's country for is refused on the field the country goes with, and stays
// invalid. The list says what the line lacks; the editor's form, which has no country field, says
// how to give it.
TEST_F(CSVImportWindowTest, TheEditorRefusesALineTheImportAskedAboutAndSaysHowToGiveIt)
{
    const QString path = fixture.writeFile(
        u"payments.csv"_s, paymentLine({{17, u"50667"_s}, {18, u"Köln"_s}}).toUtf8() + "\n");
    QPointer<CSVImportWindowController> window = openWindow();
    startImport(window, path);
    CSVPaymentsListViewController *list = waitForScreen<CSVPaymentsListViewController>(window);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->invalidPaymentsCount(), 1);
    const QString asked = u"Begünstigter: Land fehlt"_s;
    EXPECT_EQ(rowsOf(list->issuesView()->tableView()), QStringList{u"Zeile 1: "_s + asked});

    list->tableView()->selectRow(0);
    QTest::mouseClick(list->editButton(), Qt::LeftButton);
    QPointer<QWidget> editor = list->controller();
    ASSERT_NE(editor, nullptr);
    auto *details = editor->findChild<PaymentDetailsViewController *>();
    ASSERT_NE(details, nullptr);
    QTest::mouseClick(details->saveButton(), Qt::LeftButton);
    ASSERT_NE(details->controller(), nullptr);
    const std::optional<Hint> hint = details->controller()->firstAddressPostalCodeField()->hint();
    ASSERT_TRUE(hint.has_value());
    EXPECT_EQ(hint->text, LocalizedStrings::createPaymentsErrorCountryBeforePostalCode());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(list->tableModel()->payments().first()->isDone());
    editor->close();
    EXPECT_EQ(list->invalidPaymentsCount(), 1);
}

TEST_F(CSVImportWindowTest, ABadFileIsToldAndNothingReachesTheDocument)
{
    Payment *existing = Payment::insertNew(context());
    existing->setIsDone(true);
    ASSERT_TRUE(context().save().has_value());

    // A file that cannot be opened any more when the reading starts.
    QPointer<CSVImportWindowController> window = openWindow();
    auto reading = std::make_unique<CSVGeneratingPaymentsViewController>();
    reading->setFilePath(QDir(fixture.folder()).filePath(u"gone.csv"_s));
    window->navigation()->push(std::move(reading), NavigationViewController::WindowResize::ToFit,
                               NavigationViewController::Animation::Animated);
    ASSERT_TRUE(waitUntilClosed(window));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().messageText, LocalizedStrings::importCsvReadingFileError());

    // A binary file, and a file in another encoding than the chosen one: every rejected line
    // is listed, reading stops at the first line that is no text, and nothing is imported.
    const QByteArray binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const QByteArray latin1 = paymentLine().toUtf8() + "\n" +
                              paymentLine({{15, u"M\u00FCller"_s}}).toLatin1() + "\n" +
                              paymentLine().toUtf8() + "\n";
    const struct {
        QByteArray bytes;
        QList<CSVLineError> errors;
        int rows;
    } files[] = {
        {latin1, {{{Case::unreadableLine}, 1}}, 1},
        {binary, {{{Case::unreadableLine}, 0}}, 0},
    };
    for (const auto &file : files) {
        window = openWindow();
        startImport(window, fixture.writeFile(u"bad.csv"_s, file.bytes));
        CSVPaymentsListViewController *list = waitForScreen<CSVPaymentsListViewController>(window);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->errors(), file.errors);
        EXPECT_EQ(list->tableModel()->rowCount(), file.rows);
        EXPECT_EQ(list->issuesView()->tableView()->count(), file.errors.size());
        EXPECT_TRUE(list->issuesView()->saveLogButton()->isEnabled());
        QTest::mouseClick(list->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntilClosed(window));
    }
    EXPECT_EQ(documentPayments(), QList<Payment *>{existing});
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(CSVImportWindowTest, CancelWhileReadingClosesAtOnceAndTheReadingEndsUnseen)
{
    QStringList lines;
    for (int i = 0; i < 4000; ++i)
        lines.append(paymentLine());
    const QString path = fixture.writeFile(u"many.csv"_s, lines.join(u'\n').toUtf8());
    QPointer<CSVImportWindowController> window = openWindow();
    startImport(window, path);
    auto *reading = waitForScreen<CSVGeneratingPaymentsViewController>(window);
    ASSERT_NE(reading, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading->progressIndicator()->value() > 0; }, 10000));
    ASSERT_EQ(window->navigation()->currentController(), reading);
    QTest::mouseClick(reading->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntilClosed(window));
    // The pass goes on in the import store alone and ends without a trace.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(documentPayments().isEmpty());
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(CSVImportWindowTest, OptionsStartFromTheRememberedChoicesAndAreKeptOnlyOnContinue)
{
    QPointer<CSVImportWindowController> window = openWindow();
    CSVOptionsViewController *options = window->optionsViewController();
    ASSERT_NE(options, nullptr);
    // First use.
    EXPECT_EQ(options->encodingPopUp()->currentText(), u"UTF-8"_s);
    EXPECT_EQ(options->encodingPopUp()->count(), 4);
    EXPECT_EQ(options->separatorTypePopUp()->currentText(),
              LocalizedStrings::importCsvOptionsDelimiterTypeTab());
    EXPECT_TRUE(options->afterImportingButton(Action::doNothing)->isChecked());
    EXPECT_FALSE(options->moveToLocationButton()->isEnabled());
    EXPECT_FALSE(options->templateSwitcher()->isChecked());
    EXPECT_FALSE(options->continueButton()->isEnabled());
    EXPECT_EQ(options->continueButton()->text(), LocalizedStrings::generalButtonContinue());
    QTest::mouseClick(options->helpButton(), Qt::LeftButton);
    EXPECT_EQ(helpAnchors, QStringList{u"csvImport"_s});

    // A typed path that names no file keeps continue off.
    options->csvFileField()->setText(QDir(fixture.folder()).filePath(u"none.csv"_s));
    EXPECT_FALSE(options->continueButton()->isEnabled());

    // Changed, then cancelled: nothing is remembered.
    options->encodingPopUp()->setCurrentIndex(3);
    options->afterImportingButton(Action::moveTo)->click();
    EXPECT_TRUE(options->moveToLocationButton()->isEnabled());
    QTest::mouseClick(options->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntilClosed(window));
    EXPECT_FALSE(defaults->value<qint64>(u"csv_lastEncodingUsed"_s).has_value());

    // Continue remembers; a move without a chosen folder goes to the folder the button shows.
    window = openWindow();
    options = window->optionsViewController();
    options->encodingPopUp()->setCurrentIndex(3);
    options->afterImportingButton(Action::moveTo)->click();
    options->templateSwitcher()->setChecked(true);
    startImport(window, fixture.writeFile(u"empty.csv"_s, {}), CSVDelimiter::comma);
    auto *reading =
        dynamic_cast<CSVGeneratingPaymentsViewController *>(window->navigation()->topController());
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->encoding(), CSVEncoding::windowsLatin1);
    EXPECT_EQ(reading->delimiter(), CSVDelimiter::comma);
    EXPECT_TRUE(reading->shouldGenerateTemplates());
    EXPECT_EQ(reading->afterImporting(),
              (CSVAfterImporting{Action::moveTo, options->defaultMoveToLocation()}));
    EXPECT_FALSE(options->defaultMoveToLocation().isEmpty());
    EXPECT_EQ(defaults->value<qint64>(u"csv_lastEncodingUsed"_s), 5);
    EXPECT_EQ(defaults->value<QString>(u"csv_lastDelimiterUsed"_s), u","_s);
    EXPECT_EQ(defaults->value<qint64>(u"csv_afterImportingIndex"_s), 1);
    EXPECT_EQ(defaults->value<QString>(u"csv_moveToLocation"_s), QString());
    EXPECT_EQ(defaults->value<bool>(u"csv_templateCheckboxValue"_s), true);
    // An empty file gives an empty list.
    CSVPaymentsListViewController *list = waitForScreen<CSVPaymentsListViewController>(window);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->tableModel()->rowCount(), 0);
    EXPECT_FALSE(list->issuesView()->saveLogButton()->isEnabled());
    QTest::mouseClick(list->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntilClosed(window));

    // The next window starts from what was remembered; an unusable stored value falls back.
    defaults->setValue(u"csv_lastDelimiterUsed"_s, u"|"_s);
    nextFolder = QDir(fixture.folder()).filePath(u"done"_s);
    window = openWindow();
    options = window->optionsViewController();
    EXPECT_EQ(options->encodingPopUp()->currentText(), u"Windows Latin 1"_s);
    EXPECT_EQ(options->separatorTypePopUp()->currentIndex(), int(CSVDelimiter::tab));
    EXPECT_TRUE(options->afterImportingButton(Action::moveTo)->isChecked());
    EXPECT_TRUE(options->templateSwitcher()->isChecked());
    QTest::keyClick(options->moveToLocationButton(), Qt::Key_End);
    EXPECT_EQ(options->moveToLocation(), nextFolder);
    EXPECT_EQ(options->options().afterImporting, (CSVAfterImporting{Action::moveTo, nextFolder}));
    window->close();
}

TEST_F(CSVImportWindowTest, MovesTheFileAfterwardsOrSaysWhyItStayed)
{
    const QString done = QDir(fixture.folder()).filePath(u"done"_s);
    ASSERT_TRUE(QDir().mkpath(done));
    const QByteArray line = paymentLine().toUtf8() + "\n";
    nextFolder = done;
    // The second file holds the same payment: it is imported all the same, as asked.
    answer = 1;
    QString path;
    // The second file meets the first in the folder and stays where it is.
    for (int round = 0; round < 2; ++round) {
        path = fixture.writeFile(u"payments.csv"_s, line);
        QPointer<CSVImportWindowController> window = openWindow();
        CSVOptionsViewController *options = window->optionsViewController();
        options->afterImportingButton(Action::moveTo)->click();
        QTest::keyClick(options->moveToLocationButton(), Qt::Key_End);
        startImport(window, path);
        CSVPaymentsListViewController *list = waitForScreen<CSVPaymentsListViewController>(window);
        ASSERT_NE(list, nullptr);
        QTest::mouseClick(list->continueButton(), Qt::LeftButton);
        EXPECT_EQ(questions.size(), round);
        EXPECT_EQ(closeOnSummary(window).duplicatesImported, round);
        EXPECT_EQ(QFileInfo::exists(path), round == 1);
        // The moved file's payments are in the document's file already, so that a kill before
        // the document's own save loses neither.
        EXPECT_FALSE(context().hasChanges());
        // Read-only beside the open document, which keeps the file locked for writing.
        Document reader(DocumentServices{});
        auto store = Document::openPersistentStore(folder.filePath(u"Konto.tarnwick"_s), nullptr,
                                                   platform::PersistentStore::Access::ReadOnly);
        ASSERT_TRUE(store);
        ASSERT_TRUE(reader.adoptPersistentStore(std::move(*store)));
        EXPECT_EQ(reader.managedObjectContext()->count(Payment::fetchRequest()).value_or(-1),
                  round + 1);
        reader.close();
    }
    EXPECT_EQ(documentPayments().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(QDir(done).filePath(u"payments.csv"_s)));
    EXPECT_TRUE(QFileInfo::exists(path));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().messageText, LocalizedStrings::importCsvFinishFileErrorTitle());
    EXPECT_TRUE(alerts.first().informativeText.contains(path));
}

} // namespace
} // namespace tarnwick
