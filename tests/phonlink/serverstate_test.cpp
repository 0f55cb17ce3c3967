/*
 * Checks what the server says of itself, in its listening flag, announcement state and state text,
 * as it starts, fails to start, stops and starts again. Most tests take the fixture's manager,
 * which is already listening and announced when the test body begins. Those that need a fixed port
 * or the default publisher build a manager of their own beside it. The fake publisher shows which
 * ports were registered and lets a test choose how a registration ends.
 */
#include "phonlinktestsupport.h"

#include <phonlink/dnsservicepublisher.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace phonlink::test {
namespace {

using ServerStateTest = PhoneLinkTest;

TEST(ConnectionManagerDefaults, ListensOnEveryIPv4AddressOnPort49139AndAnnouncesByDNSSD)
{
    // The DNS-SD compatibility layer is told, before its first use, to keep its warning off
    // the terminal.
    qunsetenv("AVAHI_COMPAT_NOWARN");
    // The manager is only constructed, never started, so the test occupies no port. The variable
    // was unset just before, so the value found next was set by the construction.
    const ConnectionManager manager(identifier);
    EXPECT_EQ(qgetenv("AVAHI_COMPAT_NOWARN"), "1");
    EXPECT_EQ(manager.address(), QHostAddress(QHostAddress::AnyIPv4));
    EXPECT_EQ(manager.port(), 49139);
    EXPECT_FALSE(manager.isListening());
    EXPECT_EQ(manager.announcement(), ConnectionManager::Announcement::Off);
    EXPECT_NE(qobject_cast<DNSServicePublisher *>(manager.publisher()), nullptr);
}

TEST_F(ServerStateTest, AnnouncesTheBoundPort)
{
    EXPECT_TRUE(m_manager->isListening());
    EXPECT_NE(m_manager->serverPort(), 0);
    EXPECT_EQ(m_publisher->registeredPorts, QList<quint16>{m_manager->serverPort()});
    EXPECT_EQ(m_manager->announcement(), ConnectionManager::Announcement::Announced);
    EXPECT_EQ(m_manager->stateText(),
              u"Listening on port %1, announced"_s.arg(m_manager->serverPort()));
}

TEST_F(ServerStateTest, AFailedRegistrationLeavesTheServiceUnannounced)
{
    // The fixture has already announced the service, so it is stopped and started again with a
    // publisher that stays silent. That holds the state at Announcing until the failure is emitted
    // by hand.
    m_manager->stopServer();
    m_publisher->answer = FakePublisher::Answer::Silent;
    ASSERT_TRUE(m_manager->startServer().has_value());
    EXPECT_EQ(m_manager->announcement(), ConnectionManager::Announcement::Announcing);
    // The code is passed through to the state text; a failed announcement leaves the server
    // listening.
    Q_EMIT m_publisher->failed(ServicePublisher::Failure::Refused, -65548);
    EXPECT_EQ(m_manager->announcement(), ConnectionManager::Announcement::Failed);
    EXPECT_TRUE(m_manager->stateText().endsWith(u"not announced (DNS-SD error -65548)"_s));
    EXPECT_TRUE(m_manager->isListening());
}

TEST_F(ServerStateTest, StopWithdrawsTheServiceAndCutsThePhoneAndStartComesBack)
{
    const auto phone = connectPhone();
    phone->send("bvd_pairrequest");
    ASSERT_NE(waitForPanel(), nullptr);
    // Noted while the server runs, to try the same port once it has stopped.
    const quint16 port = m_manager->serverPort();

    m_manager->stopServer();
    EXPECT_EQ(m_publisher->stops, 1);
    EXPECT_FALSE(m_manager->isListening());
    EXPECT_EQ(m_manager->announcement(), ConnectionManager::Announcement::Off);
    EXPECT_EQ(m_manager->stateText(), u"Not running"_s);
    EXPECT_TRUE(phone->waitForDisconnected());
    // Answers that arrive after the stop, as from a panel still open, must do no harm and send the
    // phone nothing.
    m_manager->pairAnswer(u"1234"_s);
    m_manager->pairAbort();
    EXPECT_EQ(phone->bytesAvailable(), 0);
    Phone refused(port);
    EXPECT_TRUE(refused.waitForDisconnected());

    ASSERT_TRUE(m_manager->startServer().has_value());
    // One registration came from the fixture and one from this start. With port 0 the system
    // chooses anew, so the last entry is compared with the present port and not with the earlier
    // one.
    EXPECT_EQ(m_publisher->registeredPorts.size(), 2);
    EXPECT_EQ(m_publisher->registeredPorts.last(), m_manager->serverPort());
    EXPECT_EQ(m_manager->announcement(), ConnectionManager::Announcement::Announced);
    // The checks inside connectPhone() do the work here: the restarted server accepts a phone and
    // greets it.
    connectPhone();
}

TEST_F(ServerStateTest, ATakenPortPublishesNothingAndMayBeRetried)
{
    // A real listener holds the port, so the manager under test needs that port and cannot be the
    // fixture's.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    auto publisher = std::make_unique<FakePublisher>();
    FakePublisher *fake = publisher.get();
    ConnectionManager manager(identifier, QHostAddress::LocalHost, occupant.serverPort(),
                              std::move(publisher));
    QSignalSpy stateChanges(&manager, &ConnectionManager::stateChanged);
    // Leaves only what the failed start logs for the count below, which must be a single line.
    m_log.clear();

    const auto started = manager.startServer();
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), ConnectionManager::Error::ListenFailed);
    EXPECT_FALSE(manager.isListening());
    EXPECT_TRUE(fake->registeredPorts.isEmpty());
    EXPECT_EQ(manager.announcement(), ConnectionManager::Announcement::Off);
    EXPECT_TRUE(manager.stateText().startsWith(
        u"Not running: port %1 cannot be used"_s.arg(occupant.serverPort())));
    EXPECT_FALSE(stateChanges.isEmpty());
    EXPECT_EQ(m_log.lines().size(), 1);

    // With the port free again the same manager starts without being rebuilt. The list then holds
    // one port, which shows that the failed attempt registered none.
    occupant.close();
    ASSERT_TRUE(manager.startServer().has_value());
    EXPECT_EQ(fake->registeredPorts, QList<quint16>{manager.serverPort()});
    EXPECT_EQ(manager.announcement(), ConnectionManager::Announcement::Announced);
}

TEST_F(ServerStateTest, WithoutADNSSDDaemonServesPhonesUnannounced)
{
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
    qputenv("AVAHI_COMPAT_NOWARN", "1");
    // No publisher is passed, so the manager uses its default one. The bus address set above names
    // a socket that does not exist, which keeps any running daemon out of reach.
    ConnectionManager manager(identifier, QHostAddress::LocalHost, 0);
    m_log.clear();

    ASSERT_TRUE(manager.startServer().has_value());
    EXPECT_TRUE(manager.isListening());
    EXPECT_EQ(manager.announcement(), ConnectionManager::Announcement::NoDaemon);
    EXPECT_EQ(manager.stateText(), u"Listening on port %1, not announced (no DNS-SD daemon)"_s.arg(
                                       manager.serverPort()));
    EXPECT_EQ(manager.problemText(), manager.stateText());
    // The preferences say it; the terminal stays quiet.
    EXPECT_TRUE(m_log.lines().isEmpty());

    // Connected directly, because connectPhone() would reach the fixture's manager instead of this
    // one.
    Phone phone(manager.serverPort());
    EXPECT_EQ(phone.readFrame(), programFrame("bvd_bcc", identifier));
    manager.stopServer();
    EXPECT_FALSE(manager.isListening());
}

} // namespace
} // namespace phonlink::test
