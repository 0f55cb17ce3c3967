/*
 * Drives the import wizard through its widgets, from the choice of source to a finished document
 * on disk. SetUp writes a small ZRB folder, replaces the shared import environment and the shared
 * account editor, and only then creates the wizard; TearDown takes the wizard down before it puts
 * the shared state back. The test waits for each screen before it uses it, then opens the written
 * document in a store of its own and counts what arrived.
 */
#include "wizardfixture.h"
#include "zrbfixture.h"

#include <accounts/debitaccountviewmodel.h>
#include <import/formeredition/qz1importer.h>
#include <import/loadoldaccountslistviewcontroller.h>
#include <import/loadoldchoosesourceviewcontroller.h>
#include <import/loadoldfilesviewcontroller.h>
#include <import/loadoldinstructionsviewcontroller.h>
#include <import/loadoldnavigationviewcontroller.h>
#include <import/loadoldscenes.h>
#include <import/loadoldwizard.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <ui/errortextfield.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

// A ZRB folder goes through every screen of the wizard into a new document: the user removes
// one account and mends the other in the account editor.
class ZRBWizardImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerLoadOldScenes();
        // Kept before the replacement, so that TearDown can hand the earlier environment back to
        // tests that run later in the same process.
        previousEnvironment = ImportEnvironment::shared();
        ImportEnvironment::setShared(recorder.environment());
        // Stands in for the account editor without opening a window. It fills in the model and
        // calls completion within the same call, which lets the test look at the continue button
        // right after its click on edit. The lambda captures the fixture for the target path, so
        // it must be cleared before the fixture goes away.
        LoadOldAccountsListViewController::setSharedEditor(
            [this](QWidget *, DebitAccountViewModel &model, const DebitAccountValidator::Errors &,
                   std::function<void()> completion) {
                model.setFileTemplate(u"Zahlungen.xml"_s);
                model.setRawFormat(1);
                model.setFileLocation(target.path());
                model.setAddressName(u"Muster AG"_s);
                model.setPostalCode(u"8000"_s);
                model.setCity(u"Zürich"_s);
                model.setNumber(u"CH9300762011623852957"_s);
                completion();
            });
        // The file names mix upper and lower case, so the import has to find its tables in either
        // spelling. Account 1002 has no currency entry, unlike 1001.
        ASSERT_TRUE(
            writeBytes(source.filePath(u"QBLAST.DBF"_s),
                       zrbTable(zrbAccountColumns(),
                                {{{"KONTO", "1001"}, {"BEZEICHNER", "Haupt"}, {"WAEHRUNG", "CHF"}},
                                 {{"KONTO", "1002"}, {"BEZEICHNER", "Neben"}}})));
        // LASTKONTO ties each payment to the KONTO of an account: the amount 10 belongs to 1001,
        // the amount 20 to 1002.
        ASSERT_TRUE(writeBytes(source.filePath(u"qbopen.dbf"_s),
                               zrbTable(zrbPaymentColumns(),
                                        {{{"LASTKONTO", "1001"}, {"ZA", "r"}, {"BETRAG", "10"}},
                                         {{"LASTKONTO", "1002"}, {"ZA", "r"}, {"BETRAG", "20"}}})));
        // This table has its columns but no rows, so it adds nothing to the payments counted at
        // the end.
        ASSERT_TRUE(
            writeBytes(source.filePath(u"qbarchiv.dbf"_s), zrbTable(zrbPaymentColumns(), {})));
        ASSERT_TRUE(writeBytes(source.filePath(u"categories.xml"_s), "<categories/>"));
        wizard = makeImportWizard();
        wizard->setTransitionDuration(0);
        wizard->show();
    }

    void TearDown() override
    {
        // The order matters: the wizard goes first, then the global thread pool runs dry, and only
        // then do the editor and the environment change. Otherwise work still under way could meet
        // a different environment from the one it began with.
        wizard.reset();
        QThreadPool::globalInstance()->waitForDone();
        LoadOldAccountsListViewController::setSharedEditor({});
        ImportEnvironment::setShared(previousEnvironment);
    }

    // Polls for up to ten seconds while events keep being processed, until a T is on top and no
    // transition is running. After a timeout the cast is made once more, so the answer is null if
    // another screen is still on top; callers assert on that before using the pointer.
    template<class T>
    T *waitForScreen()
    {
        // The caller finds out from the answer whether the screen came.
        (void)QTest::qWaitFor(
            [this] {
                return qobject_cast<T *>(wizard->topController()) != nullptr &&
                       !wizard->isTransitioning();
            },
            10000);
        return qobject_cast<T *>(wizard->topController());
    }

    // Item views receive their mouse events in the viewport, and visualRect answers in viewport
    // coordinates, so the click goes there and not to the table itself.
    void selectRow(QTableWidget *table, int row)
    {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 1)).center());
    }

    ZRBMasterData masterData;
    QTemporaryDir source;
    QTemporaryDir target;
    // Has to stay below target, since members are initialised in the order of declaration and this
    // one asks target for its path.
    QString destination = target.filePath(u"Neu.tarnwick2"_s);
    Recorder recorder;
    ImportEnvironment previousEnvironment;
    std::unique_ptr<LoadOldNavigationViewController> wizard;
};

TEST_F(ZRBWizardImport, ChosenFolderBecomesTheNewDocument)
{
    auto *choice = waitForScreen<LoadOldChooseSourceViewController>();
    ASSERT_NE(choice, nullptr);
    choice->zrbButton()->click();
    choice->continueButton()->click();
    auto *instructions = waitForScreen<LoadOldInstructionsViewController>();
    ASSERT_NE(instructions, nullptr);
    instructions->continueButton()->click();
    auto *files = waitForScreen<LoadOldFilesViewController>();
    ASSERT_NE(files, nullptr);
    QTest::keyClicks(files->oldFileField(), source.path());
    QTest::keyClicks(files->newFileField(), destination);
    QTest::mouseClick(files->continueButton(), Qt::LeftButton);

    auto *review = waitForScreen<LoadOldAccountsListViewController>();
    ASSERT_NE(review, nullptr);
    ASSERT_EQ(review->tableView()->rowCount(), 2);
    EXPECT_FALSE(review->continueButton()->isEnabled());
    // Row 1 is removed first, so row 0 still means the same account when it is selected for
    // editing. Continue is disabled with both accounts as imported and has to be enabled once one
    // is gone and the other is filled in.
    selectRow(review->tableView(), 1);
    QTest::mouseClick(review->removeButton(), Qt::LeftButton);
    selectRow(review->tableView(), 0);
    QTest::mouseClick(review->editButton(), Qt::LeftButton);
    ASSERT_TRUE(review->continueButton()->isEnabled());
    QTest::mouseClick(review->continueButton(), Qt::LeftButton);

    // The wait ends at the first event, while the comparison wants both: the new document opened
    // and shown, then the wizard closed, in that order.
    ASSERT_TRUE(recorder.waitFor([this] { return !recorder.events.isEmpty(); }));
    EXPECT_EQ(recorder.events, QStringList({u"open "_s + destination + u" shown"_s, u"close"_s}));

    // A fresh store and context read the file again, so the checks see what was saved and not
    // objects the wizard holds in memory.
    auto store = platform::PersistentStore::open(destination, documentModel(),
                                                 platform::PersistentStore::Kind::Document);
    ASSERT_TRUE(store);
    auto context = platform::ObjectContext::create(*store);
    ASSERT_TRUE(context);
    auto accounts = (*context)->fetch(DebitAccount::fetchRequest());
    ASSERT_TRUE(accounts);
    ASSERT_EQ(accounts->size(), 1);
    const auto *account = static_cast<DebitAccount *>(accounts->first());
    // The name comes from the source table and the file template from the editor, so imported and
    // edited values must both survive.
    EXPECT_EQ(account->name(), u"Haupt"_s);
    EXPECT_EQ(account->fileTemplate(), u"Zahlungen.xml"_s);
    auto payments = (*context)->fetch(Payment::fetchRequest());
    ASSERT_TRUE(payments);
    // Of the two source payments one remains, as the account of the other was removed.
    EXPECT_EQ(payments->size(), 1);
}

} // namespace
} // namespace tarnwick::test
