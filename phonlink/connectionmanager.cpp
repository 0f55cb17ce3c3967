#include "connectionmanager.h"

#include "codelinegate.h"
#include "connectiondelegate.h"
#include "dnsservicepublisher.h"
#include "pairingcontroller.h"
#include "phoneconnection.h"
#include "promptqueue.h"

#include <QLoggingCategory>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using tarnwick::platform::Expected;
using tarnwick::platform::Unexpected;

namespace phonlink {

namespace {

// The log says what the server does; it never holds the identifier, a pairing number or a code
// line, since anyone who can read it could then pose as this computer or see the payments.
// Only warnings reach the terminal by default: the preferences tell the server's state.
Q_LOGGING_CATEGORY(lcPhonlink, "tarnwick.phonlink", QtWarningMsg)

constexpr qint64 lengthFieldSize = 4;

const QString bccName = u"bvd_bcc"_s;
const QString bccrName = u"bvd_bccr"_s;
const QString bccConnectName = u"bvd_bccconnect"_s;
const QString pairRequestName = u"bvd_pairrequest"_s;
const QString pairRequestAnswerName = u"bvd_pairrequestanswer"_s;
const QString pairRequestAbortName = u"bvd_pairrequestabort"_s;
const QString codelineName = u"bvd_codeline"_s;
const QString codelineAnswerName = u"bvd_codelineanswer"_s;

} // namespace

ConnectionManager::ConnectionManager(const QString &uuid, const QHostAddress &address, quint16 port,
                                     QObject *parent)
    : ConnectionManager(uuid, address, port, std::make_unique<DNSServicePublisher>(), parent)
{}

ConnectionManager::ConnectionManager(const QString &uuid, const QHostAddress &address, quint16 port,
                                     std::unique_ptr<ServicePublisher> publisher, QObject *parent)
    : QObject(parent)
    , m_tcpServer(new QTcpServer(this))
    , m_publisher(publisher.release())
    , m_uuid(uuid)
    , m_pairingController(new PairingController(this))
    , m_codelineGate(new CodelineGate(
          [this](const QString &codeline) {
              if (m_delegate) {
                  m_delegate->codelineReceived(codeline);
              }
          },
          this))
    , m_prompts(new PromptQueue(Limits{}.promptPause, this))
    , m_address(address)
    , m_port(port)
{
    m_publisher->setParent(this);
    m_pairingController->setConnectionDelegate(this);
    connect(m_pairingController, &PairingController::closed, m_prompts, &PromptQueue::finish);
    connect(m_codelineGate, &CodelineGate::dropped, this,
            &ConnectionManager::reportDroppedCodeline);
    connect(m_tcpServer, &QTcpServer::newConnection, this, &ConnectionManager::acceptConnections);
    connect(m_publisher, &ServicePublisher::published, this, [this] {
        if (m_tcpServer->isListening()) {
            setAnnouncement(Announcement::Announced);
        }
    });
    connect(m_publisher, &ServicePublisher::failed, this,
            [this](ServicePublisher::Failure failure, int code) {
                if (!m_tcpServer->isListening()) {
                    return;
                }
                m_announcementError = code;
                switch (failure) {
                case ServicePublisher::Failure::NoDaemon:
                    qCInfo(lcPhonlink,
                           "The phone service is not announced: there is no DNS-SD daemon "
                           "(error %d); phones that know this computer's address still connect",
                           code);
                    setAnnouncement(Announcement::NoDaemon);
                    return;
                case ServicePublisher::Failure::Refused:
                    qCInfo(lcPhonlink, "The phone service is not announced: DNS-SD error %d", code);
                    setAnnouncement(Announcement::Failed);
                    return;
                }
            });
}

ConnectionManager::~ConnectionManager()
{
    releaseAll();
}

void ConnectionManager::setLimits(const Limits &limits)
{
    m_limits = limits;
    m_prompts->setPause(limits.promptPause);
    for (PhoneConnection *connection : std::as_const(m_connections)) {
        connection->setMessageTime(limits.messageTime);
    }
}

Expected<void, ConnectionManager::Error> ConnectionManager::startServer()
{
    if (m_tcpServer->isListening()) {
        return {};
    }
    if (!m_tcpServer->listen(m_address, m_port)) {
        // Announcing a service that nobody answers would send phones to a dead end, and the
        // user would never learn why pairing fails.
        m_listenError = m_tcpServer->errorString();
        qCWarning(
            lcPhonlink, "The phone service is not running: listening on %s port %u failed: %s",
            qUtf8Printable(m_address.toString()), unsigned{m_port}, qUtf8Printable(m_listenError));
        m_announcement = Announcement::Off;
        Q_EMIT stateChanged();
        return Unexpected(Error::ListenFailed);
    }
    m_listenError.clear();
    setAnnouncement(Announcement::Announcing);
    // The bound port, which differs from the one asked for when that was 0.
    m_publisher->publish(m_tcpServer->serverPort());
    return {};
}

void ConnectionManager::stopServer()
{
    m_publisher->stop();
    m_tcpServer->close();
    m_prompts->clear();
    releaseAll();
    m_codelineGate->clear();
    m_listenError.clear();
    m_announcement = Announcement::Off;
    Q_EMIT stateChanged();
}

void ConnectionManager::testPairing()
{
    m_prompts->enqueue(nullptr, [this] { return showPairingPanel(nullptr); });
}

void ConnectionManager::pairAnswer(const QString &pairingNumber)
{
    PhoneConnection *connection = std::exchange(m_pairingConnection, nullptr);
    if (!isCurrent(connection)) {
        return;
    }
    // The user answered this connection's own request: code lines on it are taken from now on.
    connection->approve();
    rememberApproved(*connection);
    sendMessage(connection, pairRequestAnswerName, m_uuid + u'|' + pairingNumber);
}

void ConnectionManager::pairAbort()
{
    PhoneConnection *connection = std::exchange(m_pairingConnection, nullptr);
    if (!isCurrent(connection)) {
        return;
    }
    sendMessage(connection, pairRequestAbortName, m_uuid);
}

bool ConnectionManager::isListening() const
{
    return m_tcpServer->isListening();
}

quint16 ConnectionManager::serverPort() const
{
    return m_tcpServer->serverPort();
}

// In English, for the log: what the user reads of the server's state comes from the program's
// strings table (the preferences' describePhoneServerProblem); this library has none.
QString ConnectionManager::stateText() const
{
    if (!m_tcpServer->isListening()) {
        return m_listenError.isEmpty() ? u"Not running"_s
                                       : u"Not running: port %1 cannot be used (%2)"_s.arg(
                                             QString::number(m_port), m_listenError);
    }
    const quint16 port = m_tcpServer->serverPort();
    switch (m_announcement) {
    case Announcement::Off:
    case Announcement::Announcing:
        return u"Listening on port %1, announcing"_s.arg(port);
    case Announcement::Announced:
        return u"Listening on port %1, announced"_s.arg(port);
    case Announcement::NoDaemon:
        return u"Listening on port %1, not announced (no DNS-SD daemon)"_s.arg(port);
    case Announcement::Failed:
        return u"Listening on port %1, not announced (DNS-SD error %2)"_s.arg(port).arg(
            m_announcementError);
    }
    return {};
}

QString ConnectionManager::problemText() const
{
    const bool failed = m_tcpServer->isListening() ? m_announcement == Announcement::NoDaemon ||
                                                         m_announcement == Announcement::Failed
                                                   : !m_listenError.isEmpty();
    return failed ? stateText() : QString();
}

Expected<QByteArray, ConnectionManager::Error>
ConnectionManager::createMessage(const QString &payload, const QString &header)
{
    const QByteArray body = (header + u'|' + payload).toUtf8();
    if (body.size() > maximumBodyLength) {
        return Unexpected(Error::MessageTooLong);
    }
    return QByteArray::number(body.size()).rightJustified(lengthFieldSize, '0') + body;
}

std::optional<QString> ConnectionManager::decodeMessage(const QByteArray &body)
{
    // Stateless and keeping a leading byte-order mark: the body is taken as it came.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(body);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

std::optional<int> ConnectionManager::getMessageLength(const QByteArray &field)
{
    // Only digits: a sign, a space or a missing digit must not pass as a length.
    if (field.size() != lengthFieldSize) {
        return std::nullopt;
    }
    int length = 0;
    for (const char digit : field) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        length = length * 10 + (digit - '0');
    }
    return length;
}

void ConnectionManager::acceptConnections()
{
    while (QTcpSocket *socket = m_tcpServer->nextPendingConnection()) {
        accept(new PhoneConnection(socket, this));
    }
}

void ConnectionManager::accept(PhoneConnection *connection)
{
    // Connections that are gone, though not yet noticed, hold no place.
    const QList<PhoneConnection *> held = m_connections;
    for (PhoneConnection *other : held) {
        if (other->peerHasClosed()) {
            release(other);
        }
    }
    // A phone keeps its connection, its pairing and its turn with the user whoever else
    // connects, from whatever address; only a place nobody approved or is being asked about is
    // given to a newcomer, so that hosts that merely connect cannot keep the user's phone out.
    // A newcomer from an address that holds its share takes the place of one of its own: a
    // host that connects a thousand times a second would otherwise take the place of a phone
    // slow to speak.
    QList<PhoneConnection *> sameAddress;
    for (PhoneConnection *other : std::as_const(m_connections)) {
        if (other->peerAddress().isEqual(connection->peerAddress(),
                                         QHostAddress::ConvertV4MappedToIPv4))
            sameAddress.append(other);
    }
    const bool addressFull = sameAddress.size() >= std::max(m_limits.connectionsPerAddress, 1);
    if (addressFull || m_connections.size() >= m_limits.connections) {
        PhoneConnection *given =
            connectionToGive(addressFull ? sameAddress : m_connections, *connection);
        if (!given) {
            qCInfo(lcPhonlink, "Refused a phone connection from %s: %d phones are connected",
                   qUtf8Printable(connection->peerAddress().toString()),
                   int(addressFull ? sameAddress.size() : m_connections.size()));
            connection->close();
            connection->deleteLater();
            return;
        }
        qCInfo(lcPhonlink, "Closed the phone connection from %s for a newcomer from %s",
               qUtf8Printable(given->peerAddress().toString()),
               qUtf8Printable(connection->peerAddress().toString()));
        release(given);
    }
    connection->setMessageTime(m_limits.messageTime);
    m_connections.append(connection);
    connect(connection, &PhoneConnection::messageTimedOut, this, [this, connection] {
        qCInfo(lcPhonlink, "Closed the phone connection from %s: no whole message came in time",
               qUtf8Printable(connection->peerAddress().toString()));
        release(connection);
    });
    connect(connection, &PhoneConnection::dataRead, this,
            [this, connection](const QByteArray &data, PhoneConnection::Tag tag) {
                switch (tag) {
                case PhoneConnection::Tag::Length:
                    handleLength(connection, data);
                    return;
                case PhoneConnection::Tag::Body:
                    handleMessage(connection, data);
                    return;
                }
            });
    connect(connection, &PhoneConnection::disconnected, this,
            [this, connection] { release(connection); });
    sendMessage(connection, bccName, m_uuid);
}

PhoneConnection *ConnectionManager::connectionToGive(const QList<PhoneConnection *> &candidates,
                                                     const PhoneConnection &newcomer) const
{
    const auto placesOf = [this](const PhoneConnection *connection) {
        return std::count_if(m_connections.cbegin(), m_connections.cend(),
                             [connection](const PhoneConnection *other) {
                                 return isSameAddress(*other, *connection);
                             });
    };
    PhoneConnection *given = nullptr;
    bool givenWaits = true;
    qsizetype givenPlaces = 0;
    for (PhoneConnection *connection : candidates) {
        if (connection->isApproved() || connection == m_pairingConnection ||
            (m_askingApproval && connection == m_approvalConnection)) {
            continue;
        }
        // The place of a phone the user paired or approved is its own against every other
        // host: a reconnecting phone slow to speak keeps it however many others churn.
        if (isApprovedAddress(connection->peerAddress()) && !isSameAddress(*connection, newcomer)) {
            continue;
        }
        // One not before the user goes first; of those, one of the address that holds the most
        // places, the oldest first: a phone with its one place is not what churning hosts take.
        const bool waits = m_prompts->isWaiting(connection);
        const qsizetype places = placesOf(connection);
        if (!given || (givenWaits && !waits) || (givenWaits == waits && places > givenPlaces)) {
            given = connection;
            givenWaits = waits;
            givenPlaces = places;
        }
    }
    return given;
}

bool ConnectionManager::isSameAddress(const PhoneConnection &one, const PhoneConnection &other)
{
    return one.peerAddress().isEqual(other.peerAddress(), QHostAddress::ConvertV4MappedToIPv4);
}

bool ConnectionManager::isApprovedAddress(const QHostAddress &address) const
{
    return std::any_of(m_approvedAddresses.cbegin(), m_approvedAddresses.cend(),
                       [&address](const QHostAddress &approved) {
                           return approved.isEqual(address, QHostAddress::ConvertV4MappedToIPv4);
                       });
}

void ConnectionManager::rememberApproved(const PhoneConnection &connection)
{
    // A few addresses are enough for the phones of one user; the latest approved are kept.
    constexpr qsizetype kept = 8;
    const QHostAddress address = connection.peerAddress();
    m_approvedAddresses.removeIf([&address](const QHostAddress &approved) {
        return approved.isEqual(address, QHostAddress::ConvertV4MappedToIPv4);
    });
    m_approvedAddresses.append(address);
    while (m_approvedAddresses.size() > kept)
        m_approvedAddresses.removeFirst();
}

void ConnectionManager::release(PhoneConnection *connection)
{
    if (!m_connections.removeOne(connection)) {
        return;
    }
    m_prompts->remove(connection);
    if (m_askingApproval && m_approvalConnection == connection) {
        withdrawApproval();
    }
    if (m_pairingConnection == connection) {
        // Nobody is left to answer: the panel goes as if cancelled, and nothing is sent.
        m_pairingConnection = nullptr;
        m_pairingController->dismiss();
    }
    disconnect(connection, nullptr, this, nullptr);
    connection->close();
    connection->deleteLater();
}

void ConnectionManager::releaseAll()
{
    while (!m_connections.isEmpty()) {
        release(m_connections.constLast());
    }
}

bool ConnectionManager::isCurrent(const PhoneConnection *connection) const
{
    return connection && m_connections.contains(connection) && connection->isOpen();
}

void ConnectionManager::handleLength(PhoneConnection *connection, const QByteArray &field)
{
    const std::optional<int> length = getMessageLength(field);
    if (!length) {
        // Past a broken length field the stream cannot be framed again.
        qCInfo(lcPhonlink,
               "Closed the phone connection from %s: its length field is not four "
               "digits",
               qUtf8Printable(connection->peerAddress().toString()));
        release(connection);
        return;
    }
    if (*length == 0) {
        readNextMessage(connection);
        return;
    }
    connection->readExactly(*length, PhoneConnection::Tag::Body);
}

void ConnectionManager::handleMessage(PhoneConnection *connection, const QByteArray &body)
{
    const std::optional<QString> text = decodeMessage(body);
    if (!text) {
        readNextMessage(connection);
        return;
    }
    const QStringList fields = text->split(u'|');
    const QString &name = fields.first();
    if (name == bccrName) {
        sendMessage(connection, bccConnectName, m_uuid);
    } else if (name == pairRequestName) {
        // Nothing more is read from this phone until the user has answered, and the panel
        // waits its turn behind the requests of other connections.
        m_prompts->enqueue(connection, [this, connection] { return showPairingPanel(connection); });
    } else if (name == codelineName && fields.size() >= 3) {
        if (connection->isApproved()) {
            receiveCodeline(connection, fields.at(1), fields.at(2));
        } else {
            // A code line opens a payment, so a connection the user has not paired or allowed
            // has to be let in first; until then nothing more is read from it.
            m_prompts->enqueue(connection,
                               [this, connection, messageId = fields.at(1), line = fields.at(2)] {
                                   return askApproval(connection, messageId, line);
                               });
        }
    } else {
        readNextMessage(connection);
    }
}

void ConnectionManager::receiveCodeline(PhoneConnection *connection, const QString &messageId,
                                        const QString &codeline)
{
    const QPointer<PhoneConnection> guard(connection);
    // The phone is answered whether its line opens a window now, waits its turn or is dropped:
    // it only learns that the line arrived.
    m_codelineGate->offer(codeline);
    // The delegate may have stopped the server; the answer then has nobody to go to.
    if (guard) {
        sendMessage(connection, codelineAnswerName, messageId);
    }
}

bool ConnectionManager::showPairingPanel(PhoneConnection *connection)
{
    if (connection && !isCurrent(connection)) {
        return false;
    }
    m_pairingConnection = connection;
    const QString peerAddress = connection ? connection->peerAddress().toString() : QString();
    m_pairingController->showWindow(peerAddress);
    if (!m_userPrompts) {
        // Nobody can type the number: the request is refused at once.
        m_pairingController->cancelClicked();
        return true;
    }
    m_userPrompts->showPairingPanel(*m_pairingController, peerAddress);
    return true;
}

bool ConnectionManager::askApproval(PhoneConnection *connection, const QString &messageId,
                                    const QString &codeline)
{
    if (!isCurrent(connection)) {
        return false;
    }
    m_askingApproval = true;
    m_approvalConnection = connection;
    const quint64 question = ++m_approvalQuestion;
    if (!m_userPrompts) {
        // Nobody can allow it: the phone is turned away as if the user had denied it.
        answerApproval(question, ConnectionPrompts::Approval::Denied, messageId, codeline);
        return true;
    }
    const QPointer<ConnectionManager> self(this);
    m_userPrompts->askApproval(
        connection->peerAddress().toString(),
        [self, question, messageId, codeline](ConnectionPrompts::Approval approval) {
            if (self) {
                self->answerApproval(question, approval, messageId, codeline);
            }
        });
    return true;
}

void ConnectionManager::answerApproval(quint64 question, ConnectionPrompts::Approval approval,
                                       const QString &messageId, const QString &codeline)
{
    // An answer to a question withdrawn, or given twice, has nobody waiting for it.
    if (!m_askingApproval || question != m_approvalQuestion) {
        return;
    }
    PhoneConnection *phone = m_approvalConnection;
    m_askingApproval = false;
    m_approvalConnection = nullptr;
    m_prompts->finish();
    if (!isCurrent(phone)) {
        return;
    }
    switch (approval) {
    case ConnectionPrompts::Approval::Denied:
        qCInfo(lcPhonlink, "Closed the phone connection from %s: the user denied it",
               qUtf8Printable(phone->peerAddress().toString()));
        release(phone);
        return;
    case ConnectionPrompts::Approval::Allowed:
        phone->approve();
        rememberApproved(*phone);
        receiveCodeline(phone, messageId, codeline);
        return;
    }
}

void ConnectionManager::withdrawApproval()
{
    m_askingApproval = false;
    m_approvalConnection = nullptr;
    if (m_userPrompts) {
        m_userPrompts->withdrawApproval();
    }
    m_prompts->finish();
}

void ConnectionManager::reportDroppedCodeline()
{
    ++m_droppedCodelines;
    // A burst drops many lines at once: the user is told once it is over.
    if (m_droppedCodelines == 1) {
        QMetaObject::invokeMethod(this, &ConnectionManager::tellDroppedCodelines,
                                  Qt::QueuedConnection);
    }
}

void ConnectionManager::tellDroppedCodelines()
{
    const int dropped = std::exchange(m_droppedCodelines, 0);
    if (dropped > 0 && m_userPrompts) {
        m_userPrompts->codelinesDropped(dropped);
    }
}

void ConnectionManager::sendMessage(PhoneConnection *connection, const QString &header,
                                    const QString &payload)
{
    // Answers go to the connection that asked, and to no other that took its place.
    if (!isCurrent(connection)) {
        return;
    }
    const Expected<QByteArray, Error> message = createMessage(payload, header);
    if (message && connection->unsentBytes() + message->size() > m_limits.unsentBytes) {
        // A host that asks and never reads would have its answers pile up here without end.
        qCInfo(lcPhonlink, "Closed the phone connection from %s: it does not read its answers",
               qUtf8Printable(connection->peerAddress().toString()));
        release(connection);
        return;
    }
    if (message) {
        connection->write(*message);
    } else {
        qCWarning(lcPhonlink, "A %s message was not sent: its body exceeds %lld bytes",
                  qUtf8Printable(header), static_cast<long long>(maximumBodyLength));
    }
    readNextMessage(connection);
}

void ConnectionManager::readNextMessage(PhoneConnection *connection)
{
    if (isCurrent(connection)) {
        connection->readExactly(lengthFieldSize, PhoneConnection::Tag::Length);
    }
}

void ConnectionManager::setAnnouncement(Announcement announcement)
{
    if (m_announcement == announcement) {
        return;
    }
    m_announcement = announcement;
    Q_EMIT stateChanged();
}

} // namespace phonlink
