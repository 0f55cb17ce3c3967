#include "phoneconnection.h"

#include <QPointer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <utility>

namespace phonlink {

namespace {

// A phone that leaves the network without closing would hold the one connection slot for
// hours with the system's defaults; with these probes it is let go after about a minute and a
// half of silence.
constexpr int keepAliveIdleSeconds = 60;
constexpr int keepAliveIntervalSeconds = 10;
constexpr int keepAliveProbes = 3;
// Two whole messages. While the user answers a request nothing is read from the phone; past
// this the socket stops taking data and the sender waits, instead of filling memory.
constexpr qint64 readBufferSize = 2 * (4 + 9999);
// Answers are short; a small send buffer keeps what a phone that does not read holds in the
// system small too, so that its unread answers show here soon and are bounded.
constexpr int sendBufferSize = 64 * 1024;

void enableKeepAlive(QTcpSocket *socket)
{
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const auto descriptor = static_cast<int>(socket->socketDescriptor());
    if (descriptor < 0) {
        return;
    }
    setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, &keepAliveIdleSeconds,
               sizeof keepAliveIdleSeconds);
    setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, &keepAliveIntervalSeconds,
               sizeof keepAliveIntervalSeconds);
    setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPCNT, &keepAliveProbes, sizeof keepAliveProbes);
}

} // namespace

PhoneConnection::PhoneConnection(QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_peerAddress(socket->peerAddress())
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(readBufferSize);
    m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, sendBufferSize);
    enableKeepAlive(m_socket);
    connect(m_socket, &QTcpSocket::readyRead, this, &PhoneConnection::deliverBuffered);
    connect(m_socket, &QTcpSocket::disconnected, this, &PhoneConnection::disconnected);
    m_messageTimer.setSingleShot(true);
    m_messageTimer.setInterval(std::chrono::seconds(10));
    connect(&m_messageTimer, &tarnwick::platform::Timer::timeout, this,
            &PhoneConnection::messageTimedOut);
}

void PhoneConnection::setMessageTime(std::chrono::milliseconds time)
{
    m_messageTimer.setInterval(time);
}

qint64 PhoneConnection::unsentBytes() const
{
    return m_socket ? m_socket->bytesToWrite() : 0;
}

// The clock runs while a read waits for a message under way, or for a new connection's first:
// a host that sends half a message, or nothing, cannot hold a place for long.
void PhoneConnection::updateMessageTimer()
{
    const bool waiting =
        m_socket && m_queuedRead &&
        (m_queuedRead->tag == Tag::Body || m_socket->bytesAvailable() > 0 || !m_completedMessage);
    if (!waiting)
        m_messageTimer.stop();
    else if (!m_messageTimer.isActive())
        m_messageTimer.start();
}

PhoneConnection::~PhoneConnection()
{
    close();
}

bool PhoneConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool PhoneConnection::peerHasClosed() const
{
    if (!isOpen()) {
        return true;
    }
    // Qt learns of the phone's close only once it reads again, which it does not while
    // unread messages wait in its buffer: ask the system directly.
    char byte = 0;
    const auto received =
        ::recv(static_cast<int>(m_socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return received == 0;
}

void PhoneConnection::readExactly(qint64 count, Tag tag)
{
    Q_ASSERT(count > 0);
    m_queuedRead = Read{count, tag};
    // Bytes that came while no read was queued got no readyRead of their own.
    if (!m_delivering) {
        deliverBuffered();
    }
}

void PhoneConnection::write(const QByteArray &bytes)
{
    if (isOpen()) {
        m_socket->write(bytes);
    }
}

void PhoneConnection::close()
{
    m_queuedRead.reset();
    m_messageTimer.stop();
    if (!m_socket) {
        return;
    }
    QTcpSocket *socket = std::exchange(m_socket, nullptr);
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void PhoneConnection::deliverBuffered()
{
    // A loop, not recursion: the receiver usually queues the next read from within `dataRead`,
    // and a phone may have sent many messages at once.
    if (m_delivering) {
        return;
    }
    m_delivering = true;
    const QPointer<PhoneConnection> guard(this);
    while (m_socket && m_queuedRead && m_socket->bytesAvailable() >= m_queuedRead->count) {
        const Read read = *std::exchange(m_queuedRead, std::nullopt);
        const QByteArray data = m_socket->read(read.count);
        if (read.tag == Tag::Body) {
            // The message is whole: the next one gets time of its own.
            m_completedMessage = true;
            m_messageTimer.stop();
        }
        Q_EMIT dataRead(data, read.tag);
        if (!guard) {
            return;
        }
    }
    m_delivering = false;
    updateMessageTimer();
}

} // namespace phonlink
