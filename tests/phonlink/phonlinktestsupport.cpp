/*
 * Tests the phone link's server from outside: real loopback sockets play the phones, while a fake
 * publisher, a recording delegate and scripted prompts stand around the ConnectionManager. The
 * fixture builds and starts a new manager for each test, and its helpers build on one another,
 * from a connected phone to a paired one. Waiting is done by running the Qt event loop, which the
 * sockets need to make progress, until a condition holds or `patience` runs out. The captured log
 * belongs to the whole process, so one LogCapture at a time may be alive.
 */
#include "phonlinktestsupport.h"

#include <phonlink/pairingcontroller.h>
#include <phonlink/phoneconnection.h>

#include <QCoreApplication>
#include <QMutex>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace phonlink::test {

namespace {

// Milliseconds that a wait may last at most; a wait ends as soon as its condition holds, so only
// failures cost this long.
constexpr int patience = 5000;

QMutex logMutex;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

// Qt calls the handler on whichever thread logs, hence the lock. Nothing is handed on to the
// previous handler, so captured messages stay off the terminal.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    const QMutexLocker locker(&logMutex);
    logLines.append(message);
}

} // namespace

QByteArray frame(const QByteArray &body)
{
    // "bvd_pairrequest" has 15 bytes and becomes "0015bvd_pairrequest". The body must stay below
    // 10000 bytes: a fifth digit would break the four-byte field that readFrame() relies on.
    return QByteArray::number(body.size()).rightJustified(4, '0') + body;
}

QByteArray programFrame(const char *name, const QString &payload)
{
    return frame(QByteArray(name) + '|' + payload.toUtf8());
}

Phone::Phone(quint16 port, const QHostAddress &localAddress)
{
    if (localAddress != QHostAddress(QHostAddress::LocalHost)) {
        // The source address has to be fixed before connecting; port 0 leaves the port to the
        // system.
        m_socket.bind(localAddress, 0);
    }
    m_socket.connectToHost(QHostAddress::LocalHost, port);
}

bool Phone::waitForConnected()
{
    return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; },
                           patience);
}

bool Phone::waitForDisconnected()
{
    // A refused connection ends in this state too, so the wait also serves for a port where nobody
    // listens.
    return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; },
                           patience);
}

void Phone::send(const QByteArray &body)
{
    sendRaw(frame(body));
}

void Phone::sendRaw(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

QByteArray Phone::readFrame()
{
    if (!QTest::qWaitFor([this] { return m_socket.bytesAvailable() >= 4; }, patience)) {
        return {};
    }
    // Peeking leaves the length in the buffer, so a body that never completes consumes nothing.
    // For "0044" the wait is for 48 bytes, and exactly those are read; bytes of a following frame
    // stay for the next call.
    const qint64 length = m_socket.peek(4).toInt();
    if (!QTest::qWaitFor([this, length] { return m_socket.bytesAvailable() >= 4 + length; },
                         patience)) {
        return {};
    }
    return m_socket.read(4 + length);
}

void FakePublisher::publish(quint16 port)
{
    registeredPorts.append(port);
    // The signal comes from inside publish(), so the announcement is settled by the time
    // startServer() returns. With Silent the registration stays open until the test emits a result
    // itself.
    if (answer == Answer::Published) {
        Q_EMIT published();
    }
}

void FakePublisher::stop()
{
    ++stops;
}

void RecordingDelegate::codelineReceived(const QString &codeline)
{
    codelines.append(codeline);
    onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
}

void ScriptedPrompts::showPairingPanel(PairingController &controller, const QString &peerAddress)
{
    // The controller opened the question, and ends it by OK, Cancel or its phone leaving.
    EXPECT_TRUE(controller.isWindowShown());
    EXPECT_EQ(controller.peerAddress(), peerAddress);
    EXPECT_FALSE(m_approvalAddress) << "two questions at once";
    questions.append(peerAddress);
    // Nothing reports the panel's end to this class. The QPointer turns null when the controller
    // is destroyed, and shownPanel() asks a living one whether its window is still shown.
    m_panel = &controller;
}

PairingController *ScriptedPrompts::shownPanel() const
{
    return m_panel && m_panel->isWindowShown() ? m_panel.data() : nullptr;
}

void ScriptedPrompts::askApproval(const QString &peerAddress, ApprovalAnswer answer)
{
    EXPECT_FALSE(m_approvalAddress || shownPanel()) << "two questions at once";
    questions.append(peerAddress);
    m_approvalAddress = peerAddress;
    m_answer = std::move(answer);
}

void ScriptedPrompts::withdrawApproval()
{
    ++withdrawals;
    m_approvalAddress.reset();
    m_answer = nullptr;
}

void ScriptedPrompts::answerApproval(Approval approval)
{
    ASSERT_TRUE(m_approvalAddress.has_value()) << "nothing is asked";
    // The question is cleared before the callback runs, because the answer may lead straight to
    // the next askApproval(), which expects none to be open.
    const ApprovalAnswer answer = std::exchange(m_answer, nullptr);
    m_approvalAddress.reset();
    answer(approval);
}

void ScriptedPrompts::codelinesDropped(int count)
{
    dropped.append(count);
}

LogCapture::LogCapture()
{
    // The lines outlive each capture, so those of an earlier test are dropped before the handler
    // is installed.
    clear();
    previousHandler = qInstallMessageHandler(&captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
}

QStringList LogCapture::lines() const
{
    const QMutexLocker locker(&logMutex);
    return logLines;
}

void LogCapture::clear()
{
    const QMutexLocker locker(&logMutex);
    logLines.clear();
}

void PhoneLinkTest::setPromptPause(std::chrono::milliseconds pause)
{
    // Changes one limit and hands back the rest as they were.
    ConnectionManager::Limits limits = m_manager->limits();
    limits.promptPause = pause;
    m_manager->setLimits(limits);
}

void PhoneLinkTest::SetUp()
{
    auto publisher = std::make_unique<FakePublisher>();
    // Taken before the move below, so that tests can still reach the publisher.
    m_publisher = publisher.get();
    m_manager = std::make_unique<ConnectionManager>(identifier, QHostAddress::LocalHost, 0,
                                                    std::move(publisher));
    // Both are in place before the server starts, so no phone is served without them.
    m_manager->setDelegate(&m_delegate);
    m_manager->setPrompts(&m_prompts);
    setPromptPause(std::chrono::milliseconds(0));
    // No test waits on a clock for a message: those of the message time hold time of their own.
    ConnectionManager::Limits limits = m_manager->limits();
    limits.messageTime = std::chrono::hours(1);
    m_manager->setLimits(limits);
    ASSERT_TRUE(m_manager->startServer().has_value());
    m_secrets = {identifier};
}

void PhoneLinkTest::TearDown()
{
    // The manager goes first, while delegate and prompts still exist, and the deferred deletions
    // are carried out by hand. What either step logs is thus still captured and searched for
    // secrets.
    m_manager.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList lines = m_log.lines();
    for (const QString &line : lines) {
        for (const QString &secret : std::as_const(m_secrets)) {
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        }
    }
}

std::unique_ptr<Phone> PhoneLinkTest::connectPhone(const QHostAddress &localAddress)
{
    auto phone = std::make_unique<Phone>(m_manager->serverPort(), localAddress);
    EXPECT_TRUE(phone->waitForConnected());
    // Reading the greeting here makes the next readFrame() return the answer to whatever the test
    // sends.
    EXPECT_EQ(phone->readFrame(), programFrame("bvd_bcc", identifier));
    return phone;
}

std::unique_ptr<Phone> PhoneLinkTest::pairedPhone(const QHostAddress &localAddress)
{
    auto phone = connectPhone(localAddress);
    phone->send("bvd_pairrequest");
    PairingController *panel = waitForPanel();
    EXPECT_NE(panel, nullptr);
    // EXPECT does not leave the function, so a missing panel must be skipped here.
    if (panel) {
        panel->setPairingNumber(u"1234"_s);
        panel->okClicked();
    }
    EXPECT_EQ(phone->readFrame(), programFrame("bvd_pairrequestanswer", identifier + u"|1234"_s));
    return phone;
}

PairingController *PhoneLinkTest::waitForPanel() const
{
    (void)QTest::qWaitFor([this] { return m_prompts.shownPanel() != nullptr; }, patience);
    return m_prompts.shownPanel();
}

std::optional<QString> PhoneLinkTest::waitForApproval() const
{
    (void)QTest::qWaitFor([this] { return m_prompts.approvalAsked().has_value(); }, patience);
    return m_prompts.approvalAsked();
}

PhoneConnection *PhoneLinkTest::serverSide(Phone &phone) const
{
    const QList<PhoneConnection *> connections = m_manager->connections();
    for (PhoneConnection *connection : connections) {
        // The two ends are matched by port: the phone's local port is the peer port that the
        // server sees.
        if (connection->socket() &&
            connection->socket()->peerPort() == phone.socket().localPort()) {
            return connection;
        }
    }
    return nullptr;
}

bool PhoneLinkTest::waitForUnreadBytes(Phone &phone, qint64 count) const
{
    return QTest::qWaitFor(
        [this, &phone, count] {
            // The count must match exactly and includes length fields. serverSide() returns only
            // connections that have a socket, so the socket needs no check of its own.
            const PhoneConnection *connection = serverSide(phone);
            return connection && connection->socket()->bytesAvailable() == count;
        },
        patience);
}

} // namespace phonlink::test
