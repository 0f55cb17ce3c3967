#include "phonlinktestsupport.h"

#include <phonlink/phoneconnection.h>

#include <platform/timer.h>

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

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

// A place is given to a newcomer only when nobody approved its connection and the user is not
// being asked about it: the paired phone and a question on the screen keep theirs.
TEST_F(ConnectionManagerTest, PastTheLimitANewcomerTakesOnlyAPlaceNobodyUses)
{
    const auto paired = pairedPhone();
    auto limits = m_manager->limits();
    limits.connections = 2;
    m_manager->setLimits(limits);
    auto idle = connectPhone(otherPhoneAddress);
    idle->send("bvd_bccr");
    ASSERT_EQ(idle->readFrame(), programFrame("bvd_bccconnect", identifier));

    const auto asking = connectPhone(QHostAddress(u"127.0.0.3"_s));
    EXPECT_TRUE(idle->waitForDisconnected());
    asking->send("bvd_codeline|1|" + codeline.toUtf8());
    ASSERT_TRUE(waitForApproval());

    Phone refused(m_manager->serverPort(), QHostAddress(u"127.0.0.4"_s));
    EXPECT_TRUE(refused.waitForDisconnected());
    EXPECT_EQ(refused.bytesAvailable(), 0);
    paired->send("bvd_codeline|2|" + codeline.toUtf8());
    EXPECT_EQ(paired->readFrame(), "0020bvd_codelineanswer|2");

    m_prompts.answerApproval(ConnectionPrompts::Approval::Denied);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_manager->connections().size() == 1; }));
    connectPhone(QHostAddress(u"127.0.0.4"_s));
}

TEST_F(ConnectionManagerTest, AHostThatConnectsOverAndOverKeepsNoSlowPhoneOut)
{
    // A phone that has connected and not yet said a word.
    const auto phone = connectPhone(otherPhoneAddress);
    // A host that opens connection after connection, many more than there are places.
    const QHostAddress flooding(u"127.0.0.9"_s);
    std::vector<std::unique_ptr<Phone>> hosts;
    for (int i = 0; i < 5 * m_manager->limits().connections; ++i)
        hosts.push_back(std::make_unique<Phone>(m_manager->serverPort(), flooding));
    // The last comes in last and is served: by then each before it has been met.
    ASSERT_TRUE(hosts.back()->waitForConnected());
    EXPECT_EQ(hosts.back()->readFrame(), programFrame("bvd_bcc", identifier));

    qsizetype fromHost = 0;
    for (const PhoneConnection *connection : m_manager->connections())
        fromHost += connection->peerAddress() == flooding ? 1 : 0;
    EXPECT_EQ(fromHost, m_manager->limits().connectionsPerAddress);
    phone->send("bvd_bccr");
    EXPECT_EQ(phone->readFrame(), programFrame("bvd_bccconnect", identifier));
}

// Hosts at several addresses that connect again and again, each within its share: a phone
// slow to speak keeps its place, one the user paired over before however many hosts churn.
TEST_F(ConnectionManagerTest, HostsChurningFromManyAddressesKeepNoSlowPhoneOut)
{
    const struct {
        const char *name;
        int addresses;
        bool pairedBefore;
    } cases[] = {
        {"three addresses, a phone never paired", 3, false},
        {"twelve addresses, a phone that paired and reconnects", 12, true},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QHostAddress phoneAddress(u"127.0.1.%1"_s.arg(++round));
        if (c.pairedBefore) {
            pairedPhone(phoneAddress).reset();
            ASSERT_TRUE(QTest::qWaitFor([this] { return m_manager->connections().isEmpty(); }));
        }
        // Connected, and not yet a word said.
        const auto phone = connectPhone(phoneAddress);
        // Each comes in and is served, in turn taking the place of one before it.
        std::vector<std::unique_ptr<Phone>> hosts;
        for (int i = 0; i < 3 * m_manager->limits().connections; ++i) {
            for (int address = 1; address <= c.addresses; ++address)
                hosts.push_back(
                    connectPhone(QHostAddress(u"127.0.%1.%2"_s.arg(round + 10).arg(address))));
        }
        phone->send("bvd_bccr");
        EXPECT_EQ(phone->readFrame(), programFrame("bvd_bccconnect", identifier));
        hosts.clear();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_manager->connections().size() == 1; }));
    }
}

/// The phone link under hosts that connect and then hold their place: the message time runs on
/// the test's clock.
class HeldPlaces : public PhoneLinkTest {
protected:
    void SetUp() override
    {
        PhoneLinkTest::SetUp();
        ConnectionManager::Limits limits = m_manager->limits();
        limits.messageTime = std::chrono::seconds(10);
        m_manager->setLimits(limits);
    }

    bool isServed(Phone &phone)
    {
        phone.send("bvd_bccr");
        return phone.readFrame() == programFrame("bvd_bccconnect", identifier);
    }

    tarnwick::platform::ManualTime m_time;
};

TEST_F(HeldPlaces, AConnectionThatDoesNotCompleteAMessageInTimeIsClosed)
{
    const struct {
        const char *name;
        QByteArray sent;
        /// What the server holds unread of it once it has taken it in.
        qint64 unread;
        bool greets;
    } cases[] = {
        {"silent", {}, 0, false},
        {"half a length field", "00", 2, false},
        {"a length and half its body", "0010bvd_b", 5, false},
        {"empty frames only", "00000000", 0, false},
        {"half a message after a whole one", "0010bvd_b", 5, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto host = connectPhone();
        if (c.greets) {
            ASSERT_TRUE(isServed(*host));
        }
        if (!c.sent.isEmpty())
            host->sendRaw(c.sent);
        ASSERT_TRUE(waitForUnreadBytes(*host, c.unread));
        m_time.advance(std::chrono::milliseconds(9999));
        QCoreApplication::processEvents();
        EXPECT_EQ(host->socket().state(), QAbstractSocket::ConnectedState);
        m_time.advance(std::chrono::milliseconds(1));
        EXPECT_TRUE(host->waitForDisconnected());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(m_manager->connections().isEmpty());
    }

    // A phone that has spoken may then be quiet as long as it likes, and each message it sends
    // has its own time.
    auto phone = connectPhone();
    ASSERT_TRUE(isServed(*phone));
    m_time.advance(std::chrono::hours(2));
    phone->sendRaw("0008bvd_");
    ASSERT_TRUE(waitForUnreadBytes(*phone, 4));
    m_time.advance(std::chrono::seconds(9));
    phone->sendRaw("bccr");
    EXPECT_EQ(phone->readFrame(), programFrame("bvd_bccconnect", identifier));
    m_time.advance(std::chrono::hours(2));
    EXPECT_TRUE(isServed(*phone));
}

TEST_F(HeldPlaces, EightHalfMessagesDoNotKeepThePairedPhoneOut)
{
    std::vector<std::unique_ptr<Phone>> hosts;
    for (int i = 0; i < m_manager->limits().connections; ++i) {
        hosts.push_back(connectPhone(QHostAddress(u"127.0.2.%1"_s.arg(i + 1))));
        hosts.back()->sendRaw("00");
        ASSERT_TRUE(waitForUnreadBytes(*hosts.back(), 2));
    }
    // At once: the newcomer takes the place of the first of them.
    const auto phone = pairedPhone();
    EXPECT_TRUE(hosts.front()->waitForDisconnected());

    // And once their time has run out, all of theirs are free again.
    m_time.advance(std::chrono::seconds(10));
    for (std::size_t i = 1; i < hosts.size(); ++i)
        EXPECT_TRUE(hosts[i]->waitForDisconnected()) << i;
    EXPECT_TRUE(isServed(*phone));
    EXPECT_EQ(m_manager->connections().size(), 1);
}

TEST_F(HeldPlaces, AHostThatDoesNotReadItsAnswersIsDropped)
{
    const auto phone = pairedPhone();
    // A host with the smallest receive buffer the system gives, which sends and never reads.
    const int host = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(host, 0);
    const int smallest = 1;
    ::setsockopt(host, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_manager->serverPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(host, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_manager->connections().size() == 2; }));

    const QByteArray requests = frame("bvd_bccr").repeated(100);
    bool dropped = false;
    // Each request is answered; the answers pile up until the bound, far below what was sent.
    for (int round = 0; round < 2000 && !dropped; ++round) {
        if (::send(host, requests.constData(), size_t(requests.size()),
                   MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
            errno != EAGAIN)
            dropped = true;
        QCoreApplication::processEvents();
        dropped = dropped || m_manager->connections().size() == 1;
    }
    ::close(host);
    EXPECT_TRUE(dropped);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_manager->connections().size() == 1; }));
    EXPECT_TRUE(isServed(*phone));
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
