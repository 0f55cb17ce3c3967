#include "phonlinktestsupport.h"

#include <QDialog>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace phonlink::test {
namespace {

using PhoneApprovalTest = PhoneLinkTest;

QDialog *waitForApprovalDialog()
{
    QDialog *dialog = nullptr;
    const bool shown = QTest::qWaitFor([&dialog] {
        dialog = visibleDialog(u"ApprovalDialog"_s);
        return dialog != nullptr;
    });
    return shown ? dialog : nullptr;
}

TEST_F(PhoneApprovalTest, AsksBeforeTakingCodelinesFromAPhoneThatHasNotPaired)
{
    m_secrets.append(u"first line"_s);
    const auto phone = connectPhone();
    phone->sendRaw(frame("bvd_codeline|7|first line") + frame("bvd_bccr"));
    QDialog *dialog = waitForApprovalDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QLabel *>(u"messageLabel"_s)->text().contains(u"127.0.0.1"_s));
    EXPECT_TRUE(waitForUnreadBytes(12));
    EXPECT_TRUE(m_delegate.codelines.isEmpty());
    EXPECT_EQ(phone->bytesAvailable(), 0);

    click(dialog, "allowButton");
    EXPECT_EQ(phone->readFrame(), "0020bvd_codelineanswer|7");
    EXPECT_EQ(phone->readFrame(), programFrame("bvd_bccconnect", identifier));
    EXPECT_EQ(m_delegate.codelines, QStringList{u"first line"_s});

    // The approval holds for that address, across a restart of the server.
    m_manager->stopServer();
    ASSERT_TRUE(m_manager->startServer().has_value());
    const auto again = connectPhone();
    again->send("bvd_codeline|8|second");
    EXPECT_EQ(again->readFrame(), "0020bvd_codelineanswer|8");
    EXPECT_EQ(m_delegate.codelines, (QStringList{u"first line"_s, u"second"_s}));
}

TEST_F(PhoneApprovalTest, DenyingOrClosingTheDialogClosesTheConnection)
{
    const std::function<void(QDialog *)> refusals[] = {
        [](QDialog *dialog) { click(dialog, "denyButton"); },
        [](QDialog *dialog) { dialog->close(); },
    };
    for (const auto &refuse : refusals) {
        const auto phone = connectPhone();
        phone->sendRaw(frame("bvd_codeline|7|x") + frame("bvd_codeline|8|y"));
        QDialog *dialog = waitForApprovalDialog();
        ASSERT_NE(dialog, nullptr);
        refuse(dialog);
        EXPECT_TRUE(phone->waitForDisconnected());
        EXPECT_EQ(phone->bytesAvailable(), 0);
        EXPECT_TRUE(m_delegate.codelines.isEmpty());
    }
    // Refused once is not refused for good: the next connection is asked again.
    const auto phone = connectPhone();
    phone->send("bvd_codeline|9|z");
    EXPECT_NE(waitForApprovalDialog(), nullptr);
}

TEST_F(PhoneApprovalTest, ADialogLeftByItsPhoneDeliversNothing)
{
    auto first = connectPhone();
    first->send("bvd_codeline|7|x");
    ASSERT_NE(waitForApprovalDialog(), nullptr);

    // While the user decides, nobody else gets in.
    Phone other(m_manager->serverPort(), QHostAddress(u"127.0.0.2"_s));
    ASSERT_TRUE(other.waitForConnected());
    EXPECT_TRUE(other.waitForDisconnected());
    EXPECT_NE(visibleDialog(u"ApprovalDialog"_s), nullptr);

    first.reset();
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleDialog(u"ApprovalDialog"_s) == nullptr; }));
    EXPECT_TRUE(m_delegate.codelines.isEmpty());
}

TEST_F(PhoneApprovalTest, ASecondConnectionFromAPairedAddressIsNotApprovedSilently)
{
    const auto paired = pairedPhone();
    const auto second = connectPhone();
    EXPECT_TRUE(paired->waitForDisconnected());
    second->send("bvd_codeline|1|from the second");
    QDialog *dialog = waitForApprovalDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(m_delegate.codelines.isEmpty());
    click(dialog, "allowButton");
    EXPECT_EQ(second->readFrame(), "0020bvd_codelineanswer|1");

    // Once the phone has gone, a reconnection from its address is taken as before.
    second->socket().disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_manager->tcpClient() == nullptr; }));
    const auto again = connectPhone();
    again->send("bvd_codeline|2|after reconnecting");
    EXPECT_EQ(again->readFrame(), "0020bvd_codelineanswer|2");
    EXPECT_EQ(m_delegate.codelines, (QStringList{u"from the second"_s, u"after reconnecting"_s}));
}

} // namespace
} // namespace phonlink::test
