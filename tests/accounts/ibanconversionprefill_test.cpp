/*
 * Follows the conversion of an old account number to an IBAN, from the info button through the
 * hint to the conversion sheet and back into the account's number. FormerAccountEditor builds a
 * shown editor whose view model carries the numbers of the former edition. One test checks what
 * the sheet is filled with for different old data, the other completes the sheet and undoes the
 * result.
 */
#include <support/rules/accountsfixture.h>

#include <accounts/debitaccountcontainerviewcontroller.h>
#include <accounts/debitaccountviewcontroller.h>
#include <entry/ibanconversioncontroller.h>
#include <entry/ibanconversionhintviewcontroller.h>
#include <model/debitaccount.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>
#include <rules/debitaccountviewmodel.h>
#include <ui/errortextfield.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QString text(const QString &key)
{
    return LocalizedStrings::lookup(key);
}

/// The account step of an editor in a shown window, over an account that came from the
/// former edition with \a clearingID, \a accountID and \a format.
class FormerAccountEditor {
public:
    // The old numbers are put into the model before setModel(), so the editor has them from the
    // start. Exposure is checked with EXPECT because the ASSERT macros return from the function,
    // which a constructor does not permit. Waiting for it matters, as isVisible() is true only
    // inside a shown window.
    FormerAccountEditor(std::optional<QString> clearingID, std::optional<QString> accountID,
                        std::optional<yorvel::QZAccountType> format)
    {
        auto *layout = new QVBoxLayout(&window);
        editor = new DebitAccountContainerViewController(&window);
        layout->addWidget(editor);
        auto *model = new DebitAccountViewModel(account, &document.context());
        model->oldClearingID = std::move(clearingID);
        model->oldAccountID = std::move(accountID);
        model->oldFormat = format;
        editor->setModel(model);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QPushButton *infoButton() const
    {
        return editor->accountStep()->findChild<QPushButton *>(u"infoNumberButton"_s);
    }

    // The order counts: the account is created in the document's context, so the document must
    // come first. The window is declared later and so destroyed earlier, taking the editor, its
    // child, with it while the account still exists.
    test::AccountsMasterData masterData;
    test::DocumentStore document;
    DebitAccount *account = DebitAccount::create(document.context());
    QWidget window;
    DebitAccountContainerViewController *editor = nullptr;
};

TEST(IBANConversionPrefill, TheSheetStartsFromTheFormerEditionsNumbers)
{
    using yorvel::QZAccountType;
    // The clearing number wins when there is one: "762" stays "762" even for a postal account. A
    // postal account whose clearing number is absent or empty gets "9000", while a bank account
    // gets an empty field, as nothing can be derived for it.
    const struct {
        std::optional<QString> clearingID;
        std::optional<QString> accountID;
        std::optional<QZAccountType> format;
        QString iid;
        QString number;
    } cases[] = {
        {u"762"_s, u"12-345"_s, QZAccountType::postal, u"762"_s, u"12-345"_s},
        {std::nullopt, u"30-1-2"_s, QZAccountType::postal, u"9000"_s, u"30-1-2"_s},
        {u""_s, u"30-1-2"_s, QZAccountType::postal, u"9000"_s, u"30-1-2"_s},
        {std::nullopt, u"4711"_s, QZAccountType::bank, u""_s, u"4711"_s},
        {std::nullopt, std::nullopt, std::nullopt, u""_s, u""_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number.toStdString() + "/" + c.iid.toStdString());
        FormerAccountEditor former(c.clearingID, c.accountID, c.format);
        QPushButton *info = former.infoButton();
        ASSERT_NE(info, nullptr);
        // The hint offers the conversion to every account, with or without former data.
        EXPECT_TRUE(info->isVisible());
        info->click();
        auto *hint = former.editor->accountStep()->findChild<IBANConversionHintViewController *>();
        ASSERT_NE(hint, nullptr);
        // The extra text depends on the old account number alone: the bank account without a
        // clearing number still has one, the account without any former data does not.
        EXPECT_EQ(hint->additionalText().isEmpty(), !c.accountID);
        hint->button()->click();
        auto *sheet = former.window.findChild<IBANConversionController *>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->iidField()->text(), c.iid);
        EXPECT_EQ(sheet->numberField()->text(), c.number);
        sheet->cancelOperation();
    }
}

TEST(IBANConversionPrefill, TheConvertedIBANBecomesTheAccountsNumberAsOneUndoStep)
{
    FormerAccountEditor former(u"762"_s, u"12-345"_s, yorvel::QZAccountType::bank);
    former.infoButton()->click();
    auto *hint = former.editor->accountStep()->findChild<IBANConversionHintViewController *>();
    ASSERT_NE(hint, nullptr);
    // The account number comes before the clearing number, each on its own line under the
    // introduction.
    EXPECT_EQ(hint->additionalText(), text(u"debit_account.info.old_version"_s) + u'\n' +
                                          text(u"debit_account.info.account_id"_s) +
                                          u" 12-345\n"_s +
                                          text(u"debit_account.info.clearing_id"_s) + u" 762"_s);
    EXPECT_FALSE(hint->additionalTextField()->isHidden());
    hint->button()->click();
    // A QPointer turns null when the sheet is deleted, so the check after the completion holds
    // whether the sheet is gone or merely hidden.
    QPointer<IBANConversionController> sheet =
        former.window.findChild<IBANConversionController *>();
    ASSERT_TRUE(sheet);
    // Calls the completion directly with a finished IBAN, so the result does not depend on a
    // conversion being carried out.
    sheet->completion()(u"CH93 0076 2011 6238 5295 7"_s);
    EXPECT_FALSE(sheet && sheet->isVisible());
    auto *number =
        former.editor->accountStep()->findChild<ErrorTextField *>(u"accountNumberField"_s);
    ASSERT_NE(number, nullptr);
    // The model keeps the IBAN without spaces, while the field shows it in groups of four.
    EXPECT_EQ(former.editor->model()->number(), u"CH9300762011623852957"_s);
    EXPECT_EQ(number->text(), u"CH93 0076 2011 6238 5295 7"_s);
    QCoreApplication::processEvents();
    ASSERT_TRUE(former.editor->undoManager()->undo());
    // A single undo leads back to the empty number the account had before, so the conversion left
    // no half-way state on the stack.
    EXPECT_EQ(former.editor->model()->number(), u""_s);
}

} // namespace
} // namespace tarnwick
