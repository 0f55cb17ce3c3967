// A new user's first document, walked through the real windows: the save panel's path, the
// account set-up, a QR bill read from a picture, the payment editor, the payment order and its
// file, closing and opening again.
#include <support/rules/accountsfixture.h>
#include <support/platform/schemacheck.h>

#include <accounts/debitaccountcontainerviewcontroller.h>
#include <accounts/debitaccountviewcontroller.h>
#include <accounts/processinginfoviewcontroller.h>
#include <app/document.h>
#include <app/documentcontroller.h>
#include <app/documentfiledialog.h>
#include <app/documentscenes.h>
#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/paymentmetadataviewcontroller.h>
#include <rules/paymentviewmodel.h>
#include <entry/qrbillfileimport.h>
#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/paymentinstructionswindowcontroller.h>
#include <mainwindow/paymentslistviewcontroller.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>
#include <platform/userdefaults.h>
#include <support/testenvironment.h>
#include <ui/chooselocationbutton.h>
#include <ui/documentwindow.h>
#include <ui/errordatepicker.h>
#include <ui/errortextfield.h>
#include <ui/errortokenfield.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

/// Types \a text into \a field key by key, then leaves the field.
void type(QLineEdit *field, const QString &text)
{
    // A failed assertion in a helper leaves only the helper: a missing field is reported and not
    // dereferenced, but the calling test carries on.
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // With the old content selected, the first key replaces it instead of adding to it.
    field->selectAll();
    for (const QChar character : text) {
        // The character travels as the event's text with no key code, so letters such as the ü of
        // Zürich need no key mapping.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &press);
    }
    Q_EMIT field->editingFinished();
}

// Finds the first visible window of class T, or null. Hidden and closed windows don't count, so
// the test can read null as "this window has closed". The document keeps ownership.
template<class T>
T *shown(const Document &document)
{
    for (DocumentWindowController *window : document.windowControllers())
        if (auto *typed = dynamic_cast<T *>(window); typed && typed->isVisible())
            return typed;
    return nullptr;
}

// Runs a real DocumentController whose questions to the user are answered by lambdas: the save
// path is fixed, and alerts are noted and answered with 0, so no modal dialog stops the walk. The
// clock and one standard default are changed for the whole process and put back in TearDown.
class FirstDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerDocumentScenes(); }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // A Monday morning; the payment is due on the Wednesday.
        platform::Clock::pinNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        platform::UserDefaults::standard().setValue(u"dont_show_error_sheet"_s, true);
        // An hour is far longer than the test runs, so a timed autosave does not cut into the
        // steps.
        services.autosaveDelay = std::chrono::hours(1);
        services.askNewDocumentPath = [this](const QString &) {
            // What the save panel hands back for a name typed without extension.
            return std::optional(DocumentFileDialog::withExtension(folder.filePath(u"walk"_s)));
        };
        // The message texts are kept so that a later failed check can print what the program
        // complained about.
        services.runAlert = [this](const AlertDescription &alert) {
            alerts.append(alert.messageText);
            return 0;
        };
        // Documents have their own alert handler, separate from the controller's. This copies the
        // function, so it must follow the assignment above.
        services.documentServices.runAlert = services.runAlert;
        services.showDocument = [](Document &document) {
            document.makeWindowControllers();
            document.showWindows();
        };
        // Built last, when the services are complete.
        controller = std::make_unique<DocumentController>(defaults, services);
    }
    void TearDown() override
    {
        // The controller goes while the folder, the services and the alert list still exist. The
        // deferred deletions follow, and only then are the default and the clock reset, so objects
        // that are going away still see the pinned time.
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::UserDefaults::standard().remove(u"dont_show_error_sheet"_s);
        platform::Clock::pinNow(std::nullopt);
    }

    test::AccountsMasterData masterData;
    QTemporaryDir folder;
    // Members are initialised in the order of declaration, so the folder must stay above this
    // line, which takes its path.
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    DocumentController::Services services;
    std::unique_ptr<DocumentController> controller;
    QStringList alerts;
};

TEST_F(FirstDocument, FromANewDocumentToAValidFileAndBack)
{
    const QString sample = test::testDataFolder() + u"/qrbill/six_01.png"_s;
    // With no data folder the path would begin at the root of the file system, so the empty case
    // is tested along with the missing file. The test is then skipped rather than failed.
    if (test::testDataFolder().isEmpty() || !QFile::exists(sample))
        GTEST_SKIP() << "the public QR-bill sample is not at hand; set TARNWICK_TESTDATA_DIR";
    const QString files = folder.filePath(u"Zahlungsdateien"_s);
    // The folder has to exist before the account is set up, since the order's file is written into
    // it later.
    ASSERT_TRUE(QDir().mkpath(files));

    // New document: the set-up of its first account opens.
    controller->newDocumentWithSavePanel();
    ASSERT_EQ(controller->documents().size(), 1);
    Document *document = controller->documents().first();
    EXPECT_TRUE(document->filePath().endsWith(u"/walk.tarnwick2"_s));
    ASSERT_EQ(document->windowControllers().size(), 1);
    auto *setUp = dynamic_cast<DebitAccountContainerViewController *>(
        document->windowControllers().first()->contentViewController());
    ASSERT_NE(setUp, nullptr);

    // The account: its holder and IBAN, then where its files go.
    QWidget *account = setUp->accountStep();
    type(account->findChild<QLineEdit *>(u"nameField"_s), u"Haushalt"_s);
    type(account->findChild<QLineEdit *>(u"accountNumberField"_s), u"CH56 0483 5012 3456 7800 9"_s);
    type(account->findChild<QLineEdit *>(u"addressNameField"_s), u"Anna Beispiel"_s);
    type(account->findChild<QLineEdit *>(u"addressZIPField"_s), u"8001"_s);
    type(account->findChild<QLineEdit *>(u"addressTownField"_s), u"Zürich"_s);
    auto *bank = account->findChild<QLabel *>(u"bankNameField"_s);
    ASSERT_NE(bank, nullptr);
    // The bank's name may arrive only after events have run, so the loop is kept going until the
    // label has text. The wait gives up after Qt's default of five seconds.
    ASSERT_TRUE(QTest::qWaitFor([bank] { return !bank->text().isEmpty(); }));
    account->findChild<QPushButton *>(u"continueButton"_s)->click();
    ProcessingInfoViewController *processing = setUp->processingStep();
    ASSERT_EQ(setUp->currentStep(), processing);
    processing->findChild<QRadioButton *>(u"isoButton"_s)->click();
    // Replaces the folder dialog with a function that returns the prepared folder. It has to be in
    // place before the key press on the location button, which may ask for it.
    processing->setFolderChooser([files](QWidget *, const QString &) { return files; });
    auto *location = processing->findChild<ChooseLocationButton *>(u"fileLocationButton"_s);
    location->setFocus();
    QTest::keyClick(location, Qt::Key_End);
    auto *fileTemplate = processing->findChild<ErrorTokenField *>(u"fileTemplateField"_s);
    fileTemplate->setFocus();
    // The selection makes the typed name replace the template already in the field, not extend it.
    fileTemplate->selectAll();
    QTest::keyClicks(fileTemplate, u"Haushalt.xml"_s);
    processing->findChild<QPushButton *>(u"continueButton"_s)->click();
    // Lets the window change that follows the last step finish before the main window is looked
    // for.
    QCoreApplication::processEvents();

    // The main window follows; a QR bill read from a picture opens a filled payment.
    ASSERT_NE(shown<MainPageWindowController>(*document), nullptr)
        << alerts.join(u'\n').toStdString();
    MainPageWindowController *main = shown<MainPageWindowController>(*document);
    importQRBillFile(main, sample,
                     [document](const QRBill &bill) { document->showNewPayment(bill); });
    // The picture is read and the editor opened through a callback, which may come later, so the
    // test waits for the window instead of expecting it at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [document] { return shown<PaymentDetailsWindowController>(*document) != nullptr; }));
    auto *details = dynamic_cast<PaymentDetailsViewController *>(
        shown<PaymentDetailsWindowController>(*document)->contentViewController());
    ASSERT_NE(details, nullptr);
    PaymentMetadataViewController *metadata = details->metadataViewController();
    // Nothing has been typed in the editor yet, so an amount of 50.00 can only come from the bill.
    EXPECT_EQ(details->paymentViewModel()->amount(), *platform::Decimal::fromString(u"50.00"_s));
    // Two days after the pinned Monday, 2 March, and so not in the past for the program.
    metadata->executionDatePicker()->setDate(QDate(2026, 3, 4));
    details->saveButton()->click();
    QCoreApplication::processEvents();
    // A saved payment closes its editor, so a window still visible here means that the save did
    // not go through.
    ASSERT_EQ(shown<PaymentDetailsWindowController>(*document), nullptr)
        << "the payment was refused";

    // One order of the payment, from the list's Select All and Prepare.
    QTableView *list = main->listController()->tableView();
    // The list may take up the saved payment only when events run; Select All before that would
    // find no row.
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount() == 1; }));
    // validate() returns an optional, so the comparison with optional(true) fails both for a
    // disabled action and for one the window doesn't answer for.
    ASSERT_EQ(main->validate(u"selectAll"_s, 0), std::optional(true));
    main->perform(u"selectAll"_s);
    ASSERT_EQ(main->validate(u"prepare"_s, 0), std::optional(true));
    main->perform(u"prepare"_s);
    QCoreApplication::processEvents();
    EXPECT_NE(shown<PaymentInstructionsWindowController>(*document), nullptr);
    const auto orders = document->managedObjectContext()->fetch(PaymentInstruction::fetchRequest());
    ASSERT_TRUE(orders.has_value());
    ASSERT_EQ(orders->size(), 1);
    // An order without a path gives an empty string, which the folder check and the opening of the
    // file below both report.
    const QString filePath =
        static_cast<PaymentInstruction *>(orders->first())->path().value_or(QString());
    EXPECT_EQ(QFileInfo(filePath).absolutePath(), QFileInfo(files).absoluteFilePath());
    QFile file(filePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << filePath.toStdString();
    const QByteArray written = file.readAll();
    // The file is XML, so the ampersand of the creditor's name must appear escaped. The reopened
    // payment further down is compared with the plain name.
    EXPECT_TRUE(written.contains("Max Muster &amp; Söhne"));

    // Closed and opened again, the document still holds the account, the payment and the order.
    const QString path = document->filePath();
    document->closeDB();
    QCoreApplication::processEvents();
    // The closed document and its windows may be waiting for deferred deletion; it is delivered
    // here so that the file is opened afresh and not met by leftovers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(controller->documents().isEmpty());
    Document *reopened = nullptr;
    controller->openDocument(path, true, [&](Document *opened, bool, const auto &error) {
        EXPECT_FALSE(error.has_value());
        reopened = opened;
    });
    // No events run between the call and this check, so openDocument() has to call back before it
    // returns.
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(shown<MainPageWindowController>(*reopened), nullptr);
    platform::ObjectContext &context = *reopened->managedObjectContext();
    const auto payments = context.fetch(Payment::fetchRequest());
    ASSERT_TRUE(payments.has_value());
    ASSERT_EQ(payments->size(), 1);
    const auto *payment = static_cast<Payment *>(payments->first());
    EXPECT_EQ(payment->amount(), *platform::Decimal::fromString(u"50.00"_s));
    // An assertion, not an expectation, as the next line dereferences the address.
    ASSERT_NE(payment->creditorAddress(), nullptr);
    EXPECT_EQ(payment->creditorAddress()->name(), u"Max Muster & Söhne"_s);
    const auto reopenedOrders = context.fetch(PaymentInstruction::fetchRequest());
    ASSERT_TRUE(reopenedOrders.has_value());
    EXPECT_EQ(reopenedOrders->size(), 1);

    // Checks the bytes read before the document was closed against the pain.001 schema, so
    // reopening has no influence on them.
    test::expectValidPain001(written);
}

} // namespace
} // namespace tarnwick
