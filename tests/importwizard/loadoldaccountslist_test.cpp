#include <support/rules/zrbfixture.h>

#include <accounts/debitaccountcontainerviewcontroller.h>
#include <accounts/debitaccountviewcontroller.h>
#include <accounts/debitaccountwindowcontroller.h>
#include <importwizard/formeredition/qz1importer.h>
#include <importwizard/loadoldaccountslistviewcontroller.h>
#include <importwizard/loadoldaccountslistviewcontrollerdelegate.h>
#include <importwizard/loadoldnavigationviewcontroller.h>
#include <model/debitaccount.h>
#include <resources/localizedstrings.h>
#include <rules/debitaccountviewmodel.h>
#include <ui/errorpopupbutton.h>
#include <ui/errortextfield.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

using Errors = DebitAccountValidator::Errors;
using Error = DebitAccountValidator::Error;

class CountingDelegate final : public LoadOldAccountsListViewControllerDelegate {
public:
    void accountsListDidContinue(LoadOldAccountsListViewController *) override { ++continued; }
    int continued = 0;
};

// The review over accounts of an in-memory document store, shown in the wizard's frame.
struct Review {
    explicit Review(const QList<std::pair<QString, Errors>> &accounts)
    {
        auto input = std::make_shared<AccountReviewInput>();
        input->context = document.context.get();
        for (const auto &[name, errors] : accounts) {
            auto *account = document.context->insert<DebitAccount>(u"DebitAccount"_s);
            if (!name.isEmpty()) {
                account->setName(name);
                account->setNumber(u"CH93 0076 2011 6238 5295 7"_s);
            }
            input->items.append({account, errors});
        }
        EXPECT_TRUE(document.context->save());
        auto made = std::make_unique<LoadOldAccountsListViewController>();
        screen = made.get();
        screen->setDelegate(delegate);
        screen->setEditor([this](QWidget *, DebitAccountViewModel &model, const Errors &errors,
                                 std::function<void()> completion) {
            shownErrors = errors;
            if (mendedName.isEmpty())
                return; // the user cancels
            model.setName(mendedName);
            completion();
        });
        screen->setInput(input);
        navigation.setTransitionDuration(0);
        navigation.setRootController(std::move(made));
        navigation.show();
    }

    void select(int row)
    {
        QTest::mouseClick(
            screen->tableView()->viewport(), Qt::LeftButton, {},
            screen->tableView()->visualRect(screen->tableView()->model()->index(row, 1)).center());
    }

    QStringList names() const
    {
        QStringList shown;
        for (int row = 0; row < screen->tableView()->rowCount(); ++row)
            shown.append(screen->tableView()->item(row, 1)->text());
        return shown;
    }

    ZRBDocument document;
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    LoadOldNavigationViewController navigation;
    LoadOldAccountsListViewController *screen = nullptr;
    QString mendedName;
    std::optional<Errors> shownErrors;
};

TEST(LoadOldAccountsListViewController, ShowsTheAccountsWithTheirMarksUnderItsTexts)
{
    Review review({{u"Haupt"_s, {}}, {u"Neben"_s, {Error::emptyTemplate}}, {QString(), {}}});
    LoadOldAccountsListViewController *screen = review.screen;
    EXPECT_EQ(screen->windowTitle(), LocalizedStrings::loadOldDebitAccountsWindowTitle());
    EXPECT_EQ(screen->textLabel()->text(), LocalizedStrings::loadOldConvertCheckAccounts());
    EXPECT_EQ(screen->tableView()->horizontalHeaderItem(1)->text(),
              LocalizedStrings::masterDataPaymentTemplatesTableHeaderName());
    EXPECT_EQ(screen->tableView()->horizontalHeaderItem(2)->text(),
              LocalizedStrings::debitAccountAccountNumberPlaceholder());
    EXPECT_EQ(review.names(), (QStringList{u"Haupt"_s, u"Neben"_s, QString()}));
    EXPECT_EQ(screen->tableView()->item(2, 2)->text(), QString());
    EXPECT_EQ(screen->items().at(1).isError, true);
    EXPECT_EQ(screen->items().at(0).isError, false);
    EXPECT_FALSE(screen->tableView()->item(1, 0)->icon().isNull());
    EXPECT_FALSE(screen->continueButton()->isEnabled());
    EXPECT_FALSE(screen->editButton()->isEnabled());
    EXPECT_FALSE(screen->removeButton()->isEnabled());
}

TEST(LoadOldAccountsListViewController, RemovingTheMarkedAccountLetsTheImportGoOn)
{
    Review review({{u"Haupt"_s, {}}, {u"Neben"_s, {Error::invalidIBAN}}});
    LoadOldAccountsListViewController *screen = review.screen;
    QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
    EXPECT_EQ(review.delegate->continued, 0);

    review.select(1);
    EXPECT_TRUE(screen->removeButton()->isEnabled());
    DebitAccount *removed = screen->input()->items.at(1).acc;
    QTest::mouseClick(screen->removeButton(), Qt::LeftButton);
    EXPECT_EQ(review.names(), QStringList{u"Haupt"_s});
    EXPECT_TRUE(removed->isDeleted());
    EXPECT_FALSE(review.document.context->hasChanges());
    // The last row was removed: nothing is selected, and the last account stays.
    EXPECT_TRUE(screen->tableView()->selectedRanges().isEmpty());
    EXPECT_FALSE(screen->editButton()->isEnabled());
    review.select(0);
    EXPECT_TRUE(screen->editButton()->isEnabled());
    EXPECT_FALSE(screen->removeButton()->isEnabled());

    ASSERT_TRUE(screen->continueButton()->isEnabled());
    QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
    EXPECT_EQ(review.delegate->continued, 1);
}

TEST(LoadOldAccountsListViewController, CompletedEditorClearsTheMarkOfItsRowOnly)
{
    Review review({{u"Eins"_s, {Error::emptyName}}, {u"Zwei"_s, {Error::emptyCity}}});
    LoadOldAccountsListViewController *screen = review.screen;

    review.select(0);
    QTest::mouseClick(screen->editButton(), Qt::LeftButton);
    EXPECT_EQ(review.shownErrors, Errors{Error::emptyName});
    EXPECT_TRUE(screen->items().at(0).isError); // cancelled
    EXPECT_EQ(screen->input()->items.at(0).acc->name(), u"Eins"_s);

    review.mendedName = u"Eins neu"_s;
    QTest::mouseClick(screen->editButton(), Qt::LeftButton);
    EXPECT_FALSE(screen->items().at(0).isError);
    EXPECT_TRUE(screen->items().at(1).isError);
    EXPECT_EQ(review.names().first(), u"Eins neu"_s);
    EXPECT_EQ(screen->input()->items.at(0).acc->name(), u"Eins neu"_s);
    EXPECT_FALSE(review.document.context->hasChanges());
    EXPECT_FALSE(screen->continueButton()->isEnabled());

    review.select(1);
    QTest::mouseDClick(
        screen->tableView()->viewport(), Qt::LeftButton, {},
        screen->tableView()->visualRect(screen->tableView()->model()->index(1, 1)).center());
    EXPECT_TRUE(screen->continueButton()->isEnabled());
}

} // namespace
} // namespace tarnwick::test

namespace tarnwick::test {
namespace {

TEST(LoadOldAccountsListViewController, EditsInTheDebitAccountEditorOnTheAccountsProblems)
{
    Review review({{u"Haupt"_s, {}}, {u"Neben"_s, {Error::emptyName, Error::invalidIBAN}}});
    // A screen with the program's own editor, not the test's.
    LoadOldAccountsListViewController::setSharedEditor({});
    auto *screen = new LoadOldAccountsListViewController;
    auto input = std::make_shared<AccountReviewInput>(*review.screen->input());
    screen->setInput(input);
    review.navigation.push(std::unique_ptr<QWidget>(screen),
                           NavigationViewController::WindowResize::Keep,
                           NavigationViewController::Animation::None);
    QTest::mouseClick(
        screen->tableView()->viewport(), Qt::LeftButton, {},
        screen->tableView()->visualRect(screen->tableView()->model()->index(1, 1)).center());
    screen->editButton()->click();

    DebitAccountWindowController *sheet =
        review.navigation.findChild<DebitAccountWindowController *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    auto *editor =
        dynamic_cast<DebitAccountContainerViewController *>(sheet->contentViewController());
    ASSERT_NE(editor, nullptr);
    // It opens on the account, with the problems the checks found marked.
    auto *name = editor->accountStep()->findChild<ErrorTextField *>(u"nameField"_s);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), u"Neben"_s);
    EXPECT_TRUE(name->hint());
    auto *number = editor->accountStep()->findChild<ErrorTextField *>(u"accountNumberField"_s);
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(number->hint());

    // Cancelling closes the sheet and leaves the account and its marks as they were.
    QPointer<DebitAccountWindowController> closing = sheet;
    QTest::keyClick(editor->accountStep(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!closing || !closing->isVisible());
    EXPECT_EQ(input->items.at(1).errors, (Errors{Error::emptyName, Error::invalidIBAN}));
    EXPECT_FALSE(screen->continueButton()->isEnabled());
}

} // namespace
} // namespace tarnwick::test
