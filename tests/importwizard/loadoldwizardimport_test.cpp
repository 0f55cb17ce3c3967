#include <support/rules/masterdatafixture.h>
#include <support/platform/windowsfixture.h>
#include <support/rules/zrbfixture.h>
#include "wizardfixture.h"

#include <importwizard/formeredition/qz1importer.h>
#include <importwizard/loadoldaccountslistviewcontroller.h>
#include <importwizard/loadoldchoosesourceviewcontroller.h>
#include <importwizard/loadoldfilesviewcontroller.h>
#include <importwizard/loadoldfileswindowsviewcontroller.h>
#include <importwizard/loadoldinstructionsviewcontroller.h>
#include <importwizard/loadoldnavigationviewcontroller.h>
#include <importwizard/loadoldscenes.h>
#include <importwizard/loadoldwindowsaddressesviewcontroller.h>
#include <importwizard/loadoldwindowschooseclientviewcontroller.h>
#include <importwizard/loadoldwizard.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <resources/localizedstrings.h>
#include <rules/debitaccountviewmodel.h>
#include <ui/errortextfield.h>

#include <QFile>
#include <QLineEdit>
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
class ZRBWizardImport : public WizardImportTest {
protected:
    void SetUp() override
    {
        WizardImportTest::SetUp();
        editAccountsWith([this](DebitAccountViewModel &model) {
            completeAccount(model, target.path());
            model.setNumber(u"CH9300762011623852957"_s);
        });
        ASSERT_TRUE(
            writeBytes(source.filePath(u"QBLAST.DBF"_s),
                       zrbTable(zrbAccountColumns(),
                                {{{"KONTO", "1001"}, {"BEZEICHNER", "Haupt"}, {"WAEHRUNG", "CHF"}},
                                 {{"KONTO", "1002"}, {"BEZEICHNER", "Neben"}}})));
        ASSERT_TRUE(writeBytes(source.filePath(u"qbopen.dbf"_s),
                               zrbTable(zrbPaymentColumns(),
                                        {{{"LASTKONTO", "1001"}, {"ZA", "r"}, {"BETRAG", "10"}},
                                         {{"LASTKONTO", "1002"}, {"ZA", "r"}, {"BETRAG", "20"}}})));
        ASSERT_TRUE(
            writeBytes(source.filePath(u"qbarchiv.dbf"_s), zrbTable(zrbPaymentColumns(), {})));
        ASSERT_TRUE(writeBytes(source.filePath(u"categories.xml"_s), "<categories/>"));
        showWizard();
    }

    void selectRow(QTableWidget *table, int row)
    {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 1)).center());
    }

    ZRBMasterData masterData;
    QTemporaryDir source;
    QTemporaryDir target;
    QString destination = target.filePath(u"Neu.tarnwick2"_s);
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
    selectRow(review->tableView(), 1);
    QTest::mouseClick(review->removeButton(), Qt::LeftButton);
    selectRow(review->tableView(), 0);
    QTest::mouseClick(review->editButton(), Qt::LeftButton);
    ASSERT_TRUE(review->continueButton()->isEnabled());
    QTest::mouseClick(review->continueButton(), Qt::LeftButton);

    ASSERT_TRUE(recorder.waitFor([this] { return !recorder.events.isEmpty(); }));
    EXPECT_EQ(recorder.events,
              QStringList({u"open "_s + destination + u" shown"_s, u"report"_s, u"close"_s}));
    // The payment of the removed account is named, not dropped without a word.
    EXPECT_EQ(recorder.reported,
              (QList<ImportReport::Entry>{
                  {ImportReport::Kind::payment, ImportReport::Outcome::leftOut, u"20.0"_s,
                   LocalizedStrings::lookup(u"load_old.report.reason.account_not_kept"_s)}}));

    const auto context = openStoredDocument(destination);
    ASSERT_NE(context, nullptr);
    auto accounts = context->fetch(DebitAccount::fetchRequest());
    ASSERT_TRUE(accounts);
    ASSERT_EQ(accounts->size(), 1);
    const auto *account = static_cast<DebitAccount *>(accounts->first());
    EXPECT_EQ(account->name(), u"Haupt"_s);
    EXPECT_EQ(account->fileTemplate(), u"Zahlungen.xml"_s);
    auto payments = context->fetch(Payment::fetchRequest());
    ASSERT_TRUE(payments);
    EXPECT_EQ(payments->size(), 1);
}

// The Windows edition's database, with two clients, goes through the wizard: a wrong password
// first, then the client choice, the address review and the account review.
class WindowsWizardImport : public WizardImportTest {
protected:
    void SetUp() override
    {
        WizardImportTest::SetUp();
        editAccountsWith([this](DebitAccountViewModel &model) {
            completeAccount(model, folder.path());
            ++edited;
        });
        QFile file(oldPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encryptWindowsFile(plainDatabase(windowsStatements()), "pw"));
        file.close();
        showWizard();
    }

    MasterDataFixture masterData;
    QTemporaryDir folder;
    QString oldPath = folder.filePath(u"data.qzwin"_s);
    QString newPath = folder.filePath(u"Neu.tarnwick2"_s);
    int edited = 0;
};

TEST_F(WindowsWizardImport, ChosenClientBecomesTheNewDocument)
{
    auto *choice = waitForScreen<LoadOldChooseSourceViewController>();
    ASSERT_NE(choice, nullptr);
    choice->windowsButton()->click();
    choice->continueButton()->click();
    waitForScreen<LoadOldInstructionsViewController>()->continueButton()->click();
    auto *files = waitForScreen<LoadOldFilesWindowsViewController>();
    ASSERT_NE(files, nullptr);
    QTest::keyClicks(files->oldFileField(), oldPath);
    QTest::keyClicks(files->newFileField(), newPath);
    QTest::keyClicks(files->passwordField(), u"wrong"_s);
    QTest::mouseClick(files->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(recorder.waitFor([this] { return !recorder.events.isEmpty(); }));
    EXPECT_EQ(recorder.events,
              QStringList{u"alert "_s + LocalizedStrings::loadOldConvertWinErrorOpenFileTitle()});
    // Back on the file step, with the paths as they were.
    ASSERT_EQ(waitForScreen<LoadOldFilesWindowsViewController>(), files);
    EXPECT_EQ(files->oldFileField()->text(), oldPath);
    EXPECT_TRUE(files->continueButton()->isEnabled());

    recorder.events.clear();
    files->passwordField()->selectAll();
    QTest::keyClicks(files->passwordField(), u"pw"_s);
    QTest::mouseClick(files->continueButton(), Qt::LeftButton);
    auto *clients = waitForScreen<LoadOldWindowsChooseClientViewController>();
    ASSERT_NE(clients, nullptr);
    ASSERT_EQ(clients->tableView()->rowCount(), 2);
    EXPECT_EQ(clients->tableView()->item(0, 0)->text(), u"Muster AG"_s);
    QTest::mouseClick(clients->continueButton(), Qt::LeftButton);

    auto *addresses = waitForScreen<LoadOldWindowsAddressesViewController>();
    ASSERT_NE(addresses, nullptr);
    const qsizetype doubtful = addresses->addresses().size();
    EXPECT_GT(doubtful, 0);
    for (qsizetype confirmed = 0; confirmed < doubtful; ++confirmed)
        QTest::mouseClick(addresses->confirmButton(), Qt::LeftButton);

    auto *review = waitForScreen<LoadOldAccountsListViewController>();
    ASSERT_NE(review, nullptr);
    for (int row = 0; row < review->tableView()->rowCount(); ++row) {
        if (!review->items().at(row).isError)
            continue;
        review->tableView()->selectRow(row);
        QTest::mouseClick(review->editButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(review->continueButton()->isEnabled());
    QTest::mouseClick(review->continueButton(), Qt::LeftButton);

    ASSERT_TRUE(recorder.waitFor([this] { return !recorder.events.isEmpty(); }));
    EXPECT_EQ(recorder.events,
              QStringList({u"open "_s + newPath + u" shown"_s, u"report"_s, u"close"_s}));
    const auto context = openStoredDocument(newPath);
    ASSERT_NE(context, nullptr);
    auto accounts = context->fetch(DebitAccount::fetchRequest());
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->size(), 2);
    auto payments = context->fetch(Payment::fetchRequest());
    ASSERT_TRUE(payments);
    EXPECT_EQ(payments->size(), 4);
}

} // namespace
} // namespace tarnwick::test
