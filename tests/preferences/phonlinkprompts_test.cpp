/*
 * Plays the user's part in the dialogs that guard a phone connection: the panel for the pairing
 * number, the question whether a host may connect, and the notice about dropped lines. The pairing
 * panel and its controller mirror each other, so a number typed in one appears in the other, and
 * closing the panel ends the controller's window and empties the number. The approval dialog
 * reports through a callback instead. In both dialogs Return refuses, so a connection needs a
 * deliberate click.
 */
#include <phonlink/pairingcontroller.h>
#include <preferences/phonlinkprompts.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Approval = phonlink::ConnectionPrompts::Approval;

// Replaces the number by key presses, as a user would, so the panel reacts to real input. A failed
// assertion leaves only this helper, and the calling test goes on.
void typeNumber(QDialog *panel, const QString &number)
{
    auto *field = panel->findChild<QLineEdit *>(u"pairingNumberField"_s);
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, number);
}

// Opening takes both steps: the controller is told which host is asking, then the prompts show the
// panel for that host. The panel returned belongs to the prompts, and a later call may return the
// same one.
QDialog *showPanel(PhonlinkPrompts &prompts, phonlink::PairingController &controller,
                   const QString &peerAddress)
{
    controller.showWindow(peerAddress);
    prompts.showPairingPanel(controller, peerAddress);
    return prompts.pairingPanel();
}

TEST(PhonlinkPrompts, ThePairingPanelTellsWhetherTheTypedNumberHasTheForm)
{
    PhonlinkPrompts prompts;
    phonlink::PairingController controller;
    QDialog *panel = showPanel(prompts, controller, u"192.168.1.20"_s);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_EQ(panel->objectName(), u"PairingPanel"_s);
    const auto *hint = panel->findChild<QLabel *>(u"pairingNumberHint"_s);
    const auto *message = panel->findChild<QLabel *>(u"messageLabel"_s);
    EXPECT_TRUE(message->text().contains(u"192.168.1.20"_s));

    const auto *ok = panel->findChild<QPushButton *>(u"okButton"_s);
    const auto *cancel = panel->findChild<QPushButton *>(u"cancelButton"_s);
    EXPECT_TRUE(cancel->isDefault());
    EXPECT_FALSE(ok->isEnabled());

    // "12" reaches the controller although it is incomplete, and the hint explains why OK stays
    // disabled. With "12ab" the form is met, so letters are accepted as well as digits.
    typeNumber(panel, u"12"_s);
    EXPECT_EQ(controller.pairingNumber(), u"12"_s);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(ok->isEnabled());
    typeNumber(panel, u"12ab"_s);
    EXPECT_TRUE(controller.pairingNumberOk());
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(ok->isEnabled());
    // Cancel stays the default even when OK is available, so Return cannot confirm a pairing.
    EXPECT_TRUE(cancel->isDefault());

    // The other direction: a number set on the controller shows in the field. It is handled as
    // text, so the leading zeros of "0042" survive.
    controller.setPairingNumber(u"0042"_s);
    EXPECT_EQ(panel->findChild<QLineEdit *>(u"pairingNumberField"_s)->text(), u"0042"_s);

    // Shown again, for this host or the next, the panel holds no number and offers no OK.
    EXPECT_EQ(showPanel(prompts, controller, u"192.168.1.21"_s), panel);
    EXPECT_TRUE(panel->findChild<QLineEdit *>(u"pairingNumberField"_s)->text().isEmpty());
    EXPECT_TRUE(message->text().contains(u"192.168.1.21"_s));
    EXPECT_FALSE(ok->isEnabled());
}

// OK answers; Cancel, Escape, the close button and a stray Return refuse. Either way the panel
// goes.
TEST(PhonlinkPrompts, ThePairingPanelAnswersByOKOnlyAndGoesEitherWay)
{
    // The cases share one controller and one set of prompts, so they also show that the panel can
    // be opened again after any of these ways to leave it.
    enum class Answer { OK, Cancel };
    const struct {
        const char *name;
        std::function<void(QDialog *)> act;
        Answer answer;
    } cases[] = {
        {"OK",
         [](QDialog *panel) {
             QTest::mouseClick(panel->findChild<QPushButton *>(u"okButton"_s), Qt::LeftButton);
         },
         Answer::OK},
        {"Cancel",
         [](QDialog *panel) {
             QTest::mouseClick(panel->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
         },
         Answer::Cancel},
        {"Escape", [](QDialog *panel) { QTest::keyClick(panel, Qt::Key_Escape); }, Answer::Cancel},
        {"close", [](QDialog *panel) { panel->close(); }, Answer::Cancel},
        {"Return",
         [](QDialog *panel) {
             QTest::keyClick(panel->findChild<QLineEdit *>(u"pairingNumberField"_s),
                             Qt::Key_Return);
         },
         Answer::Cancel},
    };
    PhonlinkPrompts prompts;
    phonlink::PairingController controller;
    QSignalSpy closed(&controller, &phonlink::PairingController::closed);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDialog *panel = showPanel(prompts, controller, u"10.0.0.7"_s);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        // A complete number enables OK. Without it a click on OK would do nothing, and the
        // refusals would prove less, as they must hold even when OK is on offer.
        typeNumber(panel, u"1234"_s);
        auto *buttons = panel->findChild<QDialogButtonBox *>();
        QSignalSpy accepted(buttons, &QDialogButtonBox::accepted);
        // The spy on the controller lives through the cases, so signals of the previous case and
        // of opening the panel are dropped before the answer is given.
        closed.clear();
        c.act(panel);
        EXPECT_EQ(accepted.size(), c.answer == Answer::OK ? 1 : 0);
        EXPECT_EQ(closed.size(), 1);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_FALSE(controller.isWindowShown());
        // The number is emptied after OK too, not just after a refusal.
        EXPECT_TRUE(controller.pairingNumber().isEmpty());
    }
}

TEST(PhonlinkPrompts, TheApprovalDialogAnswersOnceAndGoesWhenWithdrawn)
{
    const struct {
        const char *name;
        std::function<void(QDialog *)> act;
        Approval answer;
    } cases[] = {
        {"Allow",
         [](QDialog *dialog) {
             QTest::mouseClick(dialog->findChild<QPushButton *>(u"allowButton"_s), Qt::LeftButton);
         },
         Approval::Allowed},
        {"Deny",
         [](QDialog *dialog) {
             QTest::mouseClick(dialog->findChild<QPushButton *>(u"denyButton"_s), Qt::LeftButton);
         },
         Approval::Denied},
        {"close", [](QDialog *dialog) { dialog->close(); }, Approval::Denied},
        // A stray Return lets nobody in.
        {"Return", [](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Return); },
         Approval::Denied},
    };
    PhonlinkPrompts prompts;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Answers are gathered in a list so that a second call of the callback would be noticed;
        // clicking a button also closes the dialog, and that must not add a refusal.
        QList<Approval> answers;
        prompts.askApproval(u"10.0.0.8"_s,
                            [&answers](Approval approval) { answers.append(approval); });
        QDialog *dialog = prompts.approvalDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(dialog->objectName(), u"ApprovalDialog"_s);
        EXPECT_TRUE(dialog->findChild<QLabel *>(u"messageLabel"_s)->text().contains(u"10.0.0.8"_s));
        c.act(dialog);
        EXPECT_EQ(answers, QList<Approval>{c.answer});
        // The prompts let go of the dialog as soon as it is answered, which leaves them ready for
        // the next host.
        EXPECT_EQ(prompts.approvalDialog(), nullptr);
    }

    bool answered = false;
    prompts.askApproval(u"10.0.0.9"_s, [&answered](Approval) { answered = true; });
    // The dialog deletes itself after being withdrawn, and a QPointer turns null at that moment
    // where a plain pointer would dangle.
    QPointer<QDialog> withdrawn = prompts.approvalDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(withdrawn));
    prompts.withdrawApproval();
    EXPECT_EQ(prompts.approvalDialog(), nullptr);
    EXPECT_FALSE(withdrawn->isVisible());
    // A deferred deletion waits for the event loop, which is not running here, so it is carried
    // out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(withdrawn.isNull());
    // Withdrawing is not a refusal: the callback is never called.
    EXPECT_FALSE(answered);
}

// However many bursts drop lines, one notice counts them all until the user closes it.
TEST(PhonlinkPrompts, OneNoticeCountsTheDroppedCodelinesUntilClosed)
{
    PhonlinkPrompts prompts;
    prompts.codelinesDropped(1);
    QPointer<QMessageBox> notice = prompts.droppedNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->objectName(), u"DroppedCodelinesNotice"_s);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().startsWith(u"1 Codezeile vom Telefon wurde nicht übernommen"_s));

    // 1 and 1976 make 1977. Only "977" is looked for, so the text matches with or without a
    // separator after the thousands.
    prompts.codelinesDropped(1976);
    EXPECT_EQ(prompts.droppedNotice(), notice);
    EXPECT_TRUE(notice->text().contains(u"977 Codezeilen vom Telefon wurden nicht übernommen"_s));

    notice->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(notice.isNull());
    // The count starts over with the new notice: it says 2, not 1979.
    prompts.codelinesDropped(2);
    ASSERT_NE(prompts.droppedNotice(), nullptr);
    EXPECT_TRUE(prompts.droppedNotice()->text().startsWith(u"2 Codezeilen"_s));
}

} // namespace
} // namespace tarnwick
