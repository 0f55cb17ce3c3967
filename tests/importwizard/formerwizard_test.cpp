#include <support/rules/formerfixture.h>
#include "wizardfixture.h"

#include <importwizard/loadoldaccountslistviewcontroller.h>
#include <importwizard/loadoldchoosesourceviewcontroller.h>
#include <importwizard/loadoldfilesviewcontroller.h>
#include <importwizard/loadoldnavigationviewcontroller.h>
#include <importwizard/loadoldscenes.h>
#include <importwizard/loadoldwizard.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <rules/debitaccountviewmodel.h>
#include <ui/errortextfield.h>

#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

// A document of the former edition goes through the wizard's own screens: the user chooses it,
// removes one of its accounts on the review and mends the other.
class FormerWizardImport : public WizardImportTest {
protected:
    FormerFixture fixture;
    QTemporaryDir folder;
};

TEST_F(FormerWizardImport, ChosenDocumentBecomesTheNewDocument)
{
    editAccountsWith(
        [this](DebitAccountViewModel &model) { model.setFileLocation(folder.path()); });
    const QString newPath = folder.filePath(u"Neu.tarnwick2"_s);
    showWizard();

    qobject_cast<LoadOldChooseSourceViewController *>(wizard->topController())
        ->continueButton()
        ->click();
    auto *files = waitForScreen<LoadOldFilesViewController>();
    ASSERT_NE(files, nullptr);
    QTest::keyClicks(files->oldFileField(),
                     QStringLiteral(KEYED_ARCHIVE_FIXTURES "/packages/import.tarnwick"));
    QTest::keyClicks(files->newFileField(), newPath);
    QTest::mouseClick(files->continueButton(), Qt::LeftButton);

    auto *review = waitForScreen<LoadOldAccountsListViewController>();
    ASSERT_NE(review, nullptr);
    QTableWidget *table = review->tableView();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, LoadOldAccountsListViewController::nameColumn)->text() == u"Removed") {
            table->selectRow(row);
            QTest::mouseClick(review->removeButton(), Qt::LeftButton);
        }
    }
    ASSERT_EQ(table->rowCount(), 1);
    if (review->items().first().isError) {
        table->selectRow(0);
        QTest::mouseClick(review->editButton(), Qt::LeftButton);
    }
    QTest::mouseClick(review->continueButton(), Qt::LeftButton);

    ASSERT_TRUE(recorder.waitFor([this] { return !recorder.events.isEmpty(); }));
    EXPECT_EQ(recorder.events,
              (QStringList{u"open "_s + newPath + u" shown"_s, u"report"_s, u"close"_s}));
    const auto context = openStoredDocument(newPath);
    ASSERT_NE(context, nullptr);
    auto accounts = context->fetch(DebitAccount::fetchRequest());
    ASSERT_TRUE(accounts);
    ASSERT_EQ(accounts->size(), 1);
    EXPECT_EQ(static_cast<DebitAccount *>(accounts->first())->name(), u"Kept"_s);
}

} // namespace
} // namespace tarnwick::test
