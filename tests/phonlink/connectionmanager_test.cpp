#include "phonlinktestsupport.h"

#include <phonlink/phoneconnection.h>

#include <QTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace phonlink::test {
namespace {

const QHostAddress otherPhoneAddress(u"127.0.0.2"_s);
const QString codeline = u"0100003949753>120000000000234478943216899+ 010001628>"_s;

using ConnectionManagerTest = PhoneLinkTest;

TEST_F(ConnectionManagerTest, GreetsAConnectingPhoneAndAnswersBccr)
{
    Phone phone(m_manager->serverPort());
    ASSERT_TRUE(phone.waitForConnected());
    EXPECT_EQ(phone.readFrame(), "0044bvd_bcc|" + identifier.toUtf8());

    // Further fields are ignored; the name in capitals is another name, skipped.
    phone.send("bvd_bccr");
    EXPECT_EQ(phone.readFrame(), "0051bvd_bccconnect|" + identifier.toUtf8());
    phone.send("BVD_BCCR");
    phone.send("bvd_bccr|x");
    EXPECT_EQ(phone.readFrame(), "0051bvd_bccconnect|" + identifier.toUtf8());
    phone.send("bvd_codeline|1|" + codeline.toUtf8());
    ASSERT_TRUE(waitForApproval());
    EXPECT_EQ(phone.bytesAvailable(), 0);
}

TEST_F(ConnectionManagerTest, HandsEachCodelineToTheDelegateBeforeAnswering)
{
    m_secrets.append(codeline);
    const auto phone = pairedPhone();
    phone->send("bvd_codeline|7|" + codeline.toUtf8() + "|x");
    EXPECT_EQ(phone->readFrame(), "0020bvd_codelineanswer|7");
    EXPECT_EQ(m_delegate.codelines, QStringList{codeline});
    EXPECT_TRUE(m_delegate.onMainThread);

    // Lengths count bytes: "ü" takes two.
    phone->send(u"bvd_codeline|8|Z\u00fcrich"_s.toUtf8());
    EXPECT_EQ(phone->readFrame(), "0020bvd_codelineanswer|8");
    EXPECT_EQ(m_delegate.codelines.last(), u"Z\u00fcrich"_s);
}

TEST_F(ConnectionManagerTest, ReadsABodyOfNineThousandNineHundredNinetyNineBytes)
{
    const auto phone = pairedPhone();
    const QByteArray body = "bvd_codeline|9|" + QByteArray(9999 - 15, 'x');
    ASSERT_EQ(body.size(), 9999);
    phone->sendRaw("9999" + body);
    EXPECT_EQ(phone->readFrame(), "0020bvd_codelineanswer|9");
    ASSERT_EQ(m_delegate.codelines.size(), 1);
    EXPECT_EQ(m_delegate.codelines.first().size(), 9999 - 15);
}

TEST_F(ConnectionManagerTest, SkipsWhatItDoesNotUnderstandAndReadsOn)
{
    const auto phone = pairedPhone();
    phone->send("BVD_BCCR");
    phone->send("bvd_unknown|a|b");
    phone->send("\xff\xfe\xfd");
    phone->send("bvd_codeline|7");
    phone->send("bvd_codeline");
    phone->sendRaw("0000");
    phone->send("bvd_codeline|9|last");
    EXPECT_EQ(phone->readFrame(), "0020bvd_codelineanswer|9");
    EXPECT_EQ(m_delegate.codelines, QStringList{u"last"_s});
}

TEST_F(ConnectionManagerTest, ClosesAConnectionWhoseLengthFieldIsNotFourDigits)
{
    for (const QByteArray &field :
         {"-001"_ba, "+001"_ba, " 123"_ba, "12a4"_ba, "1e03"_ba, "\0\0\0\0"_ba}) {
        SCOPED_TRACE(field.toStdString());
        Phone phone(m_manager->serverPort());
        ASSERT_EQ(phone.readFrame(), programFrame("bvd_bcc", identifier));
        phone.sendRaw(field + "bvd_bccr");
        EXPECT_TRUE(phone.waitForDisconnected());
        EXPECT_EQ(phone.bytesAvailable(), 0);
    }
}

TEST_F(ConnectionManagerTest, DropsAnAnswerTooLongToFrameAndReadsOn)
{
    // The echoed message id makes the answer 10,000 bytes long.
    const auto phone = pairedPhone();
    const QByteArray body = "bvd_codeline|" + QByteArray(9981, 'i') + "|one";
    ASSERT_EQ(body.size(), 9998);
    phone->send(body);
    phone->send("bvd_codeline|5|two");
    EXPECT_EQ(phone->readFrame(), "0020bvd_codelineanswer|5");
    EXPECT_EQ(m_delegate.codelines, (QStringList{u"one"_s, u"two"_s}));
}

TEST_F(ConnectionManagerTest, ANewcomerTakesNobodysPlace)
{
    // A phone that has not paired, and one that has, each keep their connection whoever comes
    // after them, from their own address or another.
    const auto unpaired = connectPhone(otherPhoneAddress);
    const auto paired = pairedPhone();
    const auto fromPairedAddress = connectPhone();
    const auto fromOtherAddress = connectPhone(QHostAddress(u"127.0.0.3"_s));
    EXPECT_EQ(m_manager->connections().size(), 4);

    for (Phone *phone :
         {unpaired.get(), paired.get(), fromPairedAddress.get(), fromOtherAddress.get()}) {
        phone->send("bvd_bccr");
        EXPECT_EQ(phone->readFrame(), programFrame("bvd_bccconnect", identifier));
    }
    paired->send("bvd_codeline|1|" + codeline.toUtf8());
    EXPECT_EQ(paired->readFrame(), "0020bvd_codelineanswer|1");
    EXPECT_EQ(m_delegate.codelines, QStringList{codeline});
}

TEST_F(ConnectionManagerTest, TurnsAwayConnectionsPastTheLimitUntilOneLeaves)
{
    m_manager->setLimits({.connections = 2, .promptPause = std::chrono::milliseconds(0)});
    auto first = connectPhone();
    const auto second = connectPhone(otherPhoneAddress);

    Phone refused(m_manager->serverPort(), QHostAddress(u"127.0.0.3"_s));
    EXPECT_TRUE(refused.waitForDisconnected());
    EXPECT_EQ(refused.bytesAvailable(), 0);

    first.reset();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_manager->connections().size() == 1; }));
    connectPhone(QHostAddress(u"127.0.0.3"_s));
}

TEST_F(ConnectionManagerTest, KeepsNothingOfAConnectionThatLeft)
{
    // The first phone's code line waits behind a message of another name when it leaves.
    Phone first(m_manager->serverPort());
    ASSERT_EQ(first.readFrame(), programFrame("bvd_bcc", identifier));
    first.sendRaw(frame("bvd_codeline|3|" + codeline.toUtf8()) + frame("bvd_bccr"));
    ASSERT_TRUE(waitForApproval());
    first.socket().disconnectFromHost();
    ASSERT_TRUE(first.waitForDisconnected());
    const auto second = connectPhone(otherPhoneAddress);

    second->send("bvd_bccr");
    EXPECT_EQ(second->readFrame(), programFrame("bvd_bccconnect", identifier));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_delegate.codelines.isEmpty());
    EXPECT_FALSE(m_prompts.approvalAsked());
    EXPECT_EQ(m_prompts.withdrawals, 1);
    EXPECT_EQ(m_manager->connections().size(), 1);
}

TEST_F(ConnectionManagerTest, ProbesAnIdlePhoneWithKeepAlive)
{
    const auto phone = connectPhone();
    QTcpSocket *socket = serverSide(*phone)->socket();
    EXPECT_EQ(socket->socketOption(QAbstractSocket::KeepAliveOption).toInt(), 1);
    int idle = 0;
    socklen_t size = sizeof idle;
    ASSERT_EQ(getsockopt(static_cast<int>(socket->socketDescriptor()), IPPROTO_TCP, TCP_KEEPIDLE,
                         &idle, &size),
              0);
    EXPECT_EQ(idle, 60);
}

} // namespace
} // namespace phonlink::test
