#include "phonlinktestsupport.h"

#include <phonlink/pairingcontroller.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace phonlink::test {
namespace {

TEST(PairingController, AcceptsFourCharactersThatBeginWithANumber)
{
    const struct {
        QString number;
        bool ok;
    } cases[] = {
        {u"0042"_s, true},   {u"1234"_s, true},  {u"12ab"_s, true},  {u" 123"_s, true},
        {u"-123"_s, true},   {u"+123"_s, true},  {u"\n123"_s, true}, {u"123"_s, false},
        {u"12345"_s, false}, {u"abcd"_s, false}, {u"a123"_s, false}, {u""_s, false},
        {u"    "_s, false},
    };
    PairingController controller;
    QSignalSpy okChanges(&controller, &PairingController::pairingNumberOkChanged);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        EXPECT_EQ(PairingController::hasPairingNumberForm(c.number), c.ok);
        controller.setPairingNumber(c.number);
        EXPECT_EQ(controller.pairingNumberOk(), c.ok);
    }
    EXPECT_FALSE(okChanges.isEmpty());
}

TEST(PairingController, PanelTellsWhetherTheTypedNumberHasTheForm)
{
    PairingController controller;
    controller.showWindow(u"192.168.1.20"_s);
    QDialog *panel = controller.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    const auto *hint = panel->findChild<QLabel *>(u"pairingNumberHint"_s);
    const auto *message = panel->findChild<QLabel *>(u"messageLabel"_s);
    EXPECT_TRUE(message->text().contains(u"192.168.1.20"_s));

    const auto *ok = panel->findChild<QPushButton *>(u"okButton"_s);
    const auto *cancel = panel->findChild<QPushButton *>(u"cancelButton"_s);
    EXPECT_TRUE(cancel->isDefault());
    EXPECT_FALSE(ok->isEnabled());

    typePairingNumber(panel, u"12"_s);
    EXPECT_EQ(controller.pairingNumber(), u"12"_s);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(ok->isEnabled());
    typePairingNumber(panel, u"12ab"_s);
    EXPECT_TRUE(controller.pairingNumberOk());
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(cancel->isDefault());

    controller.setPairingNumber(u"0042"_s);
    EXPECT_EQ(panel->findChild<QLineEdit *>(u"pairingNumberField"_s)->text(), u"0042"_s);

    // Shown again, for this host or the next, the panel holds no number and offers no OK.
    controller.showWindow(u"192.168.1.21"_s);
    EXPECT_TRUE(panel->findChild<QLineEdit *>(u"pairingNumberField"_s)->text().isEmpty());
    EXPECT_TRUE(controller.pairingNumber().isEmpty());
    EXPECT_FALSE(ok->isEnabled());
}

using PairingTest = PhoneLinkTest;

TEST_F(PairingTest, RequestShowsThePanelAndHoldsLaterMessagesUntilOK)
{
    const auto phone = connectPhone();
    phone->sendRaw(frame("bvd_pairrequest") + frame("bvd_bccr"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isVisible(); }));
    EXPECT_TRUE(waitForUnreadBytes(*phone, 12));
    EXPECT_EQ(phone->bytesAvailable(), 0);

    typePairingNumber(panel(), u"1234"_s);
    click(panel(), "okButton");
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(phone->readFrame(), "0063bvd_pairrequestanswer|" + identifier.toUtf8() + "|1234");
    EXPECT_EQ(phone->readFrame(), "0051bvd_bccconnect|" + identifier.toUtf8());
}

TEST_F(PairingTest, CancelAndClosingThePanelRefuse)
{
    const auto phone = connectPhone();
    const std::function<void()> refusals[] = {
        [this] { click(panel(), "cancelButton"); },
        [this] { panel()->close(); },
        [this] { QTest::keyClick(panel(), Qt::Key_Escape); },
    };
    for (const auto &refuse : refusals) {
        phone->sendRaw(frame("bvd_pairrequest") + frame("bvd_bccr"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isVisible(); }));
        refuse();
        EXPECT_FALSE(panel()->isVisible());
        EXPECT_EQ(phone->readFrame(), "0057bvd_pairrequestabort|" + identifier.toUtf8());
        EXPECT_EQ(phone->readFrame(), programFrame("bvd_bccconnect", identifier));
    }
    // A refused phone has not paired: its code line needs the user's approval.
    phone->send("bvd_codeline|1|x");
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleDialog(u"ApprovalDialog"_s) != nullptr; }));
}

TEST_F(PairingTest, OKSendsTheNumberAsTypedOnlyOnceItHasTheForm)
{
    m_secrets.append(u" 7q9"_s);
    const auto phone = connectPhone();
    phone->send("bvd_pairrequest");
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isVisible(); }));
    // A number without the form sends nothing, however OK is reached.
    typePairingNumber(panel(), u"7q9"_s);
    m_manager->pairingController()->okClicked();
    EXPECT_TRUE(panel()->isVisible());
    typePairingNumber(panel(), u" 7q9"_s);
    click(panel(), "okButton");
    EXPECT_EQ(phone->readFrame(), programFrame("bvd_pairrequestanswer", identifier + u"| 7q9"_s));
}

// A number typed for one phone is never offered to the next host that asks: it would otherwise
// go to that host, and a stray click on the enabled OK would pair it.
TEST_F(PairingTest, ThePanelOpensEmptyForEveryRequest)
{
    const auto field = [this] { return panel()->findChild<QLineEdit *>(u"pairingNumberField"_s); };
    const auto ok = [this] { return panel()->findChild<QPushButton *>(u"okButton"_s); };
    pairedPhone();
    const auto typedThenCancelled = connectPhone(QHostAddress(u"127.0.0.2"_s));
    typedThenCancelled->send("bvd_pairrequest");
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isVisible(); }));
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_FALSE(ok()->isEnabled());
    typePairingNumber(panel(), u"5678"_s);
    click(panel(), "cancelButton");
    EXPECT_EQ(typedThenCancelled->readFrame(), programFrame("bvd_pairrequestabort", identifier));

    const auto next = connectPhone(QHostAddress(u"127.0.0.3"_s));
    next->send("bvd_pairrequest");
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isVisible(); }));
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_TRUE(m_manager->pairingController()->pairingNumber().isEmpty());
    EXPECT_FALSE(ok()->isEnabled());
    // Return takes the default button, Cancel: one stray key lets nobody in.
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(next->readFrame(), programFrame("bvd_pairrequestabort", identifier));
}

TEST_F(PairingTest, RequestsOfOtherConnectionsWaitTheirTurn)
{
    const auto asking = connectPhone();
    asking->send("bvd_pairrequest");
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isVisible(); }));
    const auto *message = panel()->findChild<QLabel *>(u"messageLabel"_s);
    const QString shown = message->text();
    EXPECT_TRUE(shown.contains(u"127.0.0.1"_s));

    // Another host, then another connection from the same one, with their own requests.
    const auto other = connectPhone(QHostAddress(u"127.0.0.2"_s));
    other->send("bvd_pairrequest");
    const auto sameAddress = connectPhone();
    sameAddress->send("bvd_pairrequest");
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_manager->promptQueue()->waitingCount() == 2; }));
    EXPECT_EQ(message->text(), shown);

    typePairingNumber(panel(), u"1234"_s);
    click(panel(), "okButton");
    EXPECT_EQ(asking->readFrame(), programFrame("bvd_pairrequestanswer", identifier + u"|1234"_s));
    asking->send("bvd_codeline|1|x");
    EXPECT_EQ(asking->readFrame(), "0020bvd_codelineanswer|1");
    EXPECT_EQ(m_delegate.codelines, QStringList{u"x"_s});

    // Then each in turn, each answer going to the connection that asked.
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isVisible(); }));
    EXPECT_TRUE(message->text().contains(u"127.0.0.2"_s));
    click(panel(), "cancelButton");
    EXPECT_EQ(other->readFrame(), programFrame("bvd_pairrequestabort", identifier));
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isVisible(); }));
    typePairingNumber(panel(), u"9876"_s);
    click(panel(), "okButton");
    EXPECT_EQ(sameAddress->readFrame(),
              programFrame("bvd_pairrequestanswer", identifier + u"|9876"_s));
    EXPECT_EQ(asking->bytesAvailable(), 0);
}

TEST_F(PairingTest, ThePanelGoesUnansweredWhenItsPhoneLeaves)
{
    auto asking = connectPhone();
    asking->sendRaw(frame("bvd_pairrequest") + frame("bvd_codeline|3|x"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isVisible(); }));
    asking.reset();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !panel()->isVisible(); }));

    // Nobody inherits the request: the next phone is greeted as any other and is not paired.
    const auto next = connectPhone();
    next->send("bvd_codeline|1|y");
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleDialog(u"ApprovalDialog"_s) != nullptr; }));
    EXPECT_TRUE(m_delegate.codelines.isEmpty());
}

TEST_F(PairingTest, TestPairingShowsThePanelWithoutAnsweringAnyPhone)
{
    const auto phone = connectPhone();
    m_manager->testPairing();
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isVisible(); }));
    typePairingNumber(panel(), u"1234"_s);
    click(panel(), "okButton");
    phone->send("bvd_bccr");
    EXPECT_EQ(phone->readFrame(), programFrame("bvd_bccconnect", identifier));
    // It took its turn like any request: the next one follows.
    phone->send("bvd_pairrequest");
    EXPECT_TRUE(QTest::qWaitFor([this] { return panel()->isVisible(); }));
}

} // namespace
} // namespace phonlink::test
