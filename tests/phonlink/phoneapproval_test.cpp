#include "phonlinktestsupport.h"

#include <QScopeGuard>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace phonlink::test {
namespace {

using Approval = ConnectionPrompts::Approval;
using PhoneApprovalTest = PhoneLinkTest;

TEST_F(PhoneApprovalTest, AsksBeforeTakingCodelinesFromAPhoneThatHasNotPaired)
{
    m_secrets.append(u"first line"_s);
    const auto phone = connectPhone();
    phone->sendRaw(frame("bvd_codeline|7|first line") + frame("bvd_bccr"));
    EXPECT_EQ(waitForApproval(), u"127.0.0.1"_s);
    EXPECT_TRUE(waitForUnreadBytes(*phone, 12));
    EXPECT_TRUE(m_delegate.codelines.isEmpty());
    EXPECT_EQ(phone->bytesAvailable(), 0);

    m_prompts.answerApproval(Approval::Allowed);
    EXPECT_EQ(phone->readFrame(), "0020bvd_codelineanswer|7");
    EXPECT_EQ(phone->readFrame(), programFrame("bvd_bccconnect", identifier));
    phone->send("bvd_codeline|8|second");
    EXPECT_EQ(phone->readFrame(), "0020bvd_codelineanswer|8");
    EXPECT_EQ(m_delegate.codelines, (QStringList{u"first line"_s, u"second"_s}));
}

TEST_F(PhoneApprovalTest, DenyingClosesTheConnection)
{
    const auto phone = connectPhone();
    phone->sendRaw(frame("bvd_codeline|7|x") + frame("bvd_codeline|8|y"));
    ASSERT_TRUE(waitForApproval());
    m_prompts.answerApproval(Approval::Denied);
    EXPECT_TRUE(phone->waitForDisconnected());
    EXPECT_EQ(phone->bytesAvailable(), 0);
    EXPECT_TRUE(m_delegate.codelines.isEmpty());

    // Refused once is not refused for good: the next connection is asked again.
    const auto next = connectPhone();
    next->send("bvd_codeline|9|z");
    EXPECT_TRUE(waitForApproval());
}

TEST_F(PhoneApprovalTest, AQuestionLeftByItsPhoneDeliversNothingAndTheNextOneFollows)
{
    auto first = connectPhone();
    first->send("bvd_codeline|7|x");
    ASSERT_TRUE(waitForApproval());

    // Another host is served meanwhile, but its question waits behind the open one.
    const auto other = connectPhone(QHostAddress(u"127.0.0.2"_s));
    other->send("bvd_codeline|8|y");
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_manager->promptQueue()->waitingCount() == 1; }));
    EXPECT_EQ(m_prompts.approvalAsked(), u"127.0.0.1"_s);

    first.reset();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompts.approvalAsked() == u"127.0.0.2"_s; }));
    EXPECT_EQ(m_prompts.withdrawals, 1);
    EXPECT_TRUE(m_delegate.codelines.isEmpty());
    m_prompts.answerApproval(Approval::Allowed);
    EXPECT_EQ(other->readFrame(), "0020bvd_codelineanswer|8");
    EXPECT_EQ(m_delegate.codelines, QStringList{u"y"_s});
}

// An answer that comes after its question was withdrawn, or a second answer, has nobody
// waiting for it: it must not let in the phone asked about next.
TEST_F(PhoneApprovalTest, AnAnswerToAWithdrawnQuestionIsNotTaken)
{
    struct KeptAnswers final : ConnectionPrompts {
        void showPairingPanel(PairingController &, const QString &) override {}
        void askApproval(const QString &, ApprovalAnswer answer) override
        {
            answers.append(std::move(answer));
        }
        void withdrawApproval() override {}
        void codelinesDropped(int) override {}
        QList<ApprovalAnswer> answers;
    } prompts;
    m_manager->setPrompts(&prompts);
    const auto restore = qScopeGuard([this] { m_manager->setPrompts(&m_prompts); });

    auto first = connectPhone();
    first->send("bvd_codeline|1|first");
    ASSERT_TRUE(QTest::qWaitFor([&prompts] { return prompts.answers.size() == 1; }));
    first.reset();
    const auto second = connectPhone(QHostAddress(u"127.0.0.2"_s));
    second->send("bvd_codeline|2|second");
    ASSERT_TRUE(QTest::qWaitFor([&prompts] { return prompts.answers.size() == 2; }));

    prompts.answers.first()(Approval::Allowed);
    second->send("bvd_bccr");
    EXPECT_TRUE(waitForUnreadBytes(*second, 12));
    EXPECT_TRUE(m_delegate.codelines.isEmpty());

    prompts.answers.last()(Approval::Denied);
    prompts.answers.last()(Approval::Allowed);
    EXPECT_TRUE(second->waitForDisconnected());
    EXPECT_TRUE(m_delegate.codelines.isEmpty());
}

// Without prompts nobody can answer: a phone that has not paired is turned away, and a pairing
// request is refused.
TEST_F(PhoneApprovalTest, WithoutPromptsNobodyIsLetIn)
{
    m_manager->setPrompts(nullptr);
    const auto pairing = connectPhone();
    pairing->send("bvd_pairrequest");
    EXPECT_EQ(pairing->readFrame(), programFrame("bvd_pairrequestabort", identifier));
    const auto sending = connectPhone(QHostAddress(u"127.0.0.2"_s));
    sending->send("bvd_codeline|1|x");
    EXPECT_TRUE(sending->waitForDisconnected());
    EXPECT_TRUE(m_delegate.codelines.isEmpty());
    EXPECT_TRUE(m_prompts.questions.isEmpty());
}

// Whatever the user approved, by pairing or when asked, is that one connection: another
// connection from the same address, and the phone itself after reconnecting, are asked again.
TEST_F(PhoneApprovalTest, ApprovalBelongsToTheConnectionNotToItsAddress)
{
    const std::function<std::unique_ptr<Phone>()> approvals[] = {
        [this] { return pairedPhone(); },
        [this] {
            auto phone = connectPhone();
            phone->send("bvd_codeline|1|allowed");
            EXPECT_TRUE(waitForApproval());
            if (m_prompts.approvalAsked()) {
                m_prompts.answerApproval(Approval::Allowed);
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
            ASSERT_TRUE(waitForApproval());
            m_prompts.answerApproval(Approval::Denied);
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
        ASSERT_TRUE(waitForApproval());
        EXPECT_EQ(m_delegate.codelines.size(), 2);
        m_prompts.answerApproval(Approval::Denied);
        EXPECT_TRUE(again->waitForDisconnected());
    }
}

} // namespace
} // namespace phonlink::test
