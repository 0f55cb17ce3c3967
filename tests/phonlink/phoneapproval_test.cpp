#include "phonlinktestsupport.h"

#include <QDialog>
#include <QLabel>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace phonlink::test {
namespace {

using PhoneApprovalTest = PhoneLinkTest;

QDialog *waitForApprovalDialog()
{
    return waitForDialog(u"ApprovalDialog"_s);
}

TEST_F(PhoneApprovalTest, AsksBeforeTakingCodelinesFromAPhoneThatHasNotPaired)
{
    m_secrets.append(u"first line"_s);
    const auto phone = connectPhone();
    phone->sendRaw(frame("bvd_codeline|7|first line") + frame("bvd_bccr"));
    QDialog *dialog = waitForApprovalDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QLabel *>(u"messageLabel"_s)->text().contains(u"127.0.0.1"_s));
    EXPECT_TRUE(waitForUnreadBytes(*phone, 12));
    EXPECT_TRUE(m_delegate.codelines.isEmpty());
    EXPECT_EQ(phone->bytesAvailable(), 0);

    click(dialog, "allowButton");
    EXPECT_EQ(phone->readFrame(), "0020bvd_codelineanswer|7");
    EXPECT_EQ(phone->readFrame(), programFrame("bvd_bccconnect", identifier));
    phone->send("bvd_codeline|8|second");
    EXPECT_EQ(phone->readFrame(), "0020bvd_codelineanswer|8");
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

TEST_F(PhoneApprovalTest, ADialogLeftByItsPhoneDeliversNothingAndTheNextOneFollows)
{
    auto first = connectPhone();
    first->send("bvd_codeline|7|x");
    ASSERT_NE(waitForApprovalDialog(), nullptr);

    // Another host is served meanwhile, but its question waits behind the open one.
    const auto other = connectPhone(QHostAddress(u"127.0.0.2"_s));
    other->send("bvd_codeline|8|y");
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_manager->promptQueue()->waitingCount() == 1; }));
    EXPECT_TRUE(visibleDialog(u"ApprovalDialog"_s)
                    ->findChild<QLabel *>(u"messageLabel"_s)
                    ->text()
                    .contains(u"127.0.0.1"_s));

    first.reset();
    QDialog *next = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&next] {
        next = visibleDialog(u"ApprovalDialog"_s);
        return next &&
               next->findChild<QLabel *>(u"messageLabel"_s)->text().contains(u"127.0.0.2"_s);
    }));
    EXPECT_TRUE(m_delegate.codelines.isEmpty());
    click(next, "allowButton");
    EXPECT_EQ(other->readFrame(), "0020bvd_codelineanswer|8");
    EXPECT_EQ(m_delegate.codelines, QStringList{u"y"_s});
}

// Whatever the user approved, by pairing or in the dialog, is that one connection: another
// connection from the same address, and the phone itself after reconnecting, are asked again.
TEST_F(PhoneApprovalTest, ApprovalBelongsToTheConnectionNotToItsAddress)
{
    const std::function<std::unique_ptr<Phone>()> approvals[] = {
        [this] { return pairedPhone(); },
        [this] {
            auto phone = connectPhone();
            phone->send("bvd_codeline|1|allowed");
            QDialog *dialog = waitForApprovalDialog();
            EXPECT_NE(dialog, nullptr);
            if (dialog) {
                click(dialog, "allowButton");
            }
            EXPECT_EQ(phone->readFrame(), "0020bvd_codelineanswer|1");
            return phone;
        },
    };
    for (const auto &approve : approvals) {
        // Each round starts with the pace of an idle gate.
        m_manager->codelineGate()->clear();
        m_delegate.codelines.clear();
        auto approved = approve();
        m_delegate.codelines.clear();

        // A host at the same address neither pushes the phone off nor inherits its approval,
        // however often it comes back.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto intruder = connectPhone();
            intruder->send("bvd_codeline|2|intruder");
            QDialog *dialog = waitForApprovalDialog();
            ASSERT_NE(dialog, nullptr);
            click(dialog, "denyButton");
            EXPECT_TRUE(intruder->waitForDisconnected());

            approved->send("bvd_codeline|3|phone " + QByteArray::number(attempt));
            EXPECT_EQ(approved->readFrame(), "0020bvd_codelineanswer|3");
        }
        EXPECT_EQ(m_delegate.codelines, (QStringList{u"phone 0"_s, u"phone 1"_s}));

        // The phone itself, once reconnected, pairs or is allowed again.
        approved.reset();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_manager->connections().isEmpty(); }));
        const auto again = connectPhone();
        again->send("bvd_codeline|4|after reconnecting");
        QDialog *dialog = waitForApprovalDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(m_delegate.codelines.size(), 2);
        click(dialog, "denyButton");
        EXPECT_TRUE(again->waitForDisconnected());
    }
}

} // namespace
} // namespace phonlink::test
