#include "phonlinktestsupport.h"

#include <phonlink/pairingcontroller.h>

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

TEST(PairingController, OpensEmptyForEveryRequestAndClosesOnlyByOKWithTheForm)
{
    PairingController controller;
    QSignalSpy hidden(&controller, &PairingController::windowHidden);
    QSignalSpy closed(&controller, &PairingController::closed);
    controller.showWindow(u"192.168.1.20"_s);
    EXPECT_TRUE(controller.isWindowShown());
    EXPECT_EQ(controller.peerAddress(), u"192.168.1.20"_s);
    controller.setPairingNumber(u"12"_s);
    controller.okClicked();
    EXPECT_TRUE(controller.isWindowShown());
    EXPECT_TRUE(closed.isEmpty());

    // Shown again, for this host or the next, the panel holds no number and offers no OK.
    controller.setPairingNumber(u"0042"_s);
    controller.showWindow(u"192.168.1.21"_s);
    EXPECT_TRUE(controller.pairingNumber().isEmpty());
    EXPECT_FALSE(controller.pairingNumberOk());

    // The panel goes before the manager hears of the answer, and the number with it.
    controller.setPairingNumber(u"0042"_s);
    QObject::connect(&controller, &PairingController::windowHidden, &controller, [&] {
        EXPECT_TRUE(closed.isEmpty());
        EXPECT_FALSE(controller.isWindowShown());
    });
    controller.okClicked();
    EXPECT_EQ(hidden.size(), 1);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(controller.pairingNumber().isEmpty());
}

using PairingTest = PhoneLinkTest;

TEST_F(PairingTest, RequestShowsThePanelAndHoldsLaterMessagesUntilOK)
{
    const auto phone = connectPhone();
    phone->sendRaw(frame("bvd_pairrequest") + frame("bvd_bccr"));
    PairingController *panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(m_prompts.questions, QStringList{u"127.0.0.1"_s});
    EXPECT_TRUE(waitForUnreadBytes(*phone, 12));
    EXPECT_EQ(phone->bytesAvailable(), 0);

    panel->setPairingNumber(u"1234"_s);
    panel->okClicked();
    EXPECT_EQ(m_prompts.shownPanel(), nullptr);
    EXPECT_EQ(phone->readFrame(), "0063bvd_pairrequestanswer|" + identifier.toUtf8() + "|1234");
    EXPECT_EQ(phone->readFrame(), "0051bvd_bccconnect|" + identifier.toUtf8());
}

TEST_F(PairingTest, CancelRefusesAndLeavesThePhoneUnpaired)
{
    const auto phone = connectPhone();
    for (int request = 0; request < 2; ++request) {
        phone->sendRaw(frame("bvd_pairrequest") + frame("bvd_bccr"));
        PairingController *panel = waitForPanel();
        ASSERT_NE(panel, nullptr);
        panel->cancelClicked();
        EXPECT_EQ(m_prompts.shownPanel(), nullptr);
        EXPECT_EQ(phone->readFrame(), "0057bvd_pairrequestabort|" + identifier.toUtf8());
        EXPECT_EQ(phone->readFrame(), programFrame("bvd_bccconnect", identifier));
    }
    // A refused phone has not paired: its code line needs the user's approval.
    phone->send("bvd_codeline|1|x");
    EXPECT_TRUE(waitForApproval());
}

TEST_F(PairingTest, OKSendsTheNumberAsTypedOnlyOnceItHasTheForm)
{
    m_secrets.append(u" 7q9"_s);
    const auto phone = connectPhone();
    phone->send("bvd_pairrequest");
    PairingController *panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    // A number without the form sends nothing, however OK is reached.
    panel->setPairingNumber(u"7q9"_s);
    panel->okClicked();
    EXPECT_EQ(m_prompts.shownPanel(), panel);
    panel->setPairingNumber(u" 7q9"_s);
    panel->okClicked();
    EXPECT_EQ(phone->readFrame(), programFrame("bvd_pairrequestanswer", identifier + u"| 7q9"_s));
}

// A number typed for one phone is never offered to the next host that asks: it would otherwise
// go to that host, and a stray click on the enabled OK would pair it.
TEST_F(PairingTest, ThePanelOpensEmptyForEveryRequest)
{
    pairedPhone();
    const auto typedThenCancelled = connectPhone(QHostAddress(u"127.0.0.2"_s));
    typedThenCancelled->send("bvd_pairrequest");
    PairingController *panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->pairingNumber().isEmpty());
    EXPECT_FALSE(panel->pairingNumberOk());
    panel->setPairingNumber(u"5678"_s);
    panel->cancelClicked();
    EXPECT_EQ(typedThenCancelled->readFrame(), programFrame("bvd_pairrequestabort", identifier));

    const auto next = connectPhone(QHostAddress(u"127.0.0.3"_s));
    next->send("bvd_pairrequest");
    ASSERT_EQ(waitForPanel(), panel);
    EXPECT_TRUE(panel->pairingNumber().isEmpty());
    EXPECT_FALSE(panel->pairingNumberOk());
    EXPECT_EQ(panel->peerAddress(), u"127.0.0.3"_s);
}

TEST_F(PairingTest, RequestsOfOtherConnectionsWaitTheirTurn)
{
    const auto asking = connectPhone();
    asking->send("bvd_pairrequest");
    PairingController *panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->peerAddress(), u"127.0.0.1"_s);

    // Another host, then another connection from the same one, with their own requests.
    const auto other = connectPhone(QHostAddress(u"127.0.0.2"_s));
    other->send("bvd_pairrequest");
    const auto sameAddress = connectPhone();
    sameAddress->send("bvd_pairrequest");
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_manager->promptQueue()->waitingCount() == 2; }));
    EXPECT_EQ(m_prompts.questions, QStringList{u"127.0.0.1"_s});

    panel->setPairingNumber(u"1234"_s);
    panel->okClicked();
    EXPECT_EQ(asking->readFrame(), programFrame("bvd_pairrequestanswer", identifier + u"|1234"_s));
    asking->send("bvd_codeline|1|x");
    EXPECT_EQ(asking->readFrame(), "0020bvd_codelineanswer|1");
    EXPECT_EQ(m_delegate.codelines, QStringList{u"x"_s});

    // Then each in turn, each answer going to the connection that asked.
    ASSERT_EQ(waitForPanel(), panel);
    EXPECT_EQ(panel->peerAddress(), u"127.0.0.2"_s);
    panel->cancelClicked();
    EXPECT_EQ(other->readFrame(), programFrame("bvd_pairrequestabort", identifier));
    ASSERT_EQ(waitForPanel(), panel);
    panel->setPairingNumber(u"9876"_s);
    panel->okClicked();
    EXPECT_EQ(sameAddress->readFrame(),
              programFrame("bvd_pairrequestanswer", identifier + u"|9876"_s));
    EXPECT_EQ(asking->bytesAvailable(), 0);
    EXPECT_EQ(m_prompts.questions, (QStringList{u"127.0.0.1"_s, u"127.0.0.2"_s, u"127.0.0.1"_s}));
}

TEST_F(PairingTest, ThePanelGoesUnansweredWhenItsPhoneLeaves)
{
    auto asking = connectPhone();
    asking->sendRaw(frame("bvd_pairrequest") + frame("bvd_codeline|3|x"));
    ASSERT_NE(waitForPanel(), nullptr);
    asking.reset();
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_prompts.shownPanel() == nullptr; }));

    // Nobody inherits the request: the next phone is greeted as any other and is not paired.
    const auto next = connectPhone();
    next->send("bvd_codeline|1|y");
    EXPECT_TRUE(waitForApproval());
    EXPECT_TRUE(m_delegate.codelines.isEmpty());
}

TEST_F(PairingTest, TestPairingShowsThePanelWithoutAnsweringAnyPhone)
{
    const auto phone = connectPhone();
    m_manager->testPairing();
    PairingController *panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(m_prompts.questions, QStringList{QString()});
    panel->setPairingNumber(u"1234"_s);
    panel->okClicked();
    phone->send("bvd_bccr");
    EXPECT_EQ(phone->readFrame(), programFrame("bvd_bccconnect", identifier));
    // It took its turn like any request: the next one follows.
    phone->send("bvd_pairrequest");
    EXPECT_NE(waitForPanel(), nullptr);
}

} // namespace
} // namespace phonlink::test
