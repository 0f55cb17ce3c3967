#pragma once

#include <platform/timer.h>

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <chrono>
#include <optional>

class QTcpSocket;

namespace phonlink {

/// One phone's TCP connection, read in exact-length pieces: at most one read is queued at a
/// time, and bytes that arrive while none is queued stay buffered until the next one.
///
/// A message must arrive whole within the message time: the first from the moment the phone
/// connects, each later one from its first byte. Time does not run while no read is queued (the
/// user is being asked), nor between messages.
class PhoneConnection final : public QObject {
    Q_OBJECT
public:
    /// What a read is for; the manager reads a length field, then the body it announces.
    enum class Tag { Length = 10, Body = 20 };

    /// Takes the connected socket over and keeps it alive with TCP keep-alive probes.
    explicit PhoneConnection(QTcpSocket *socket, QObject *parent = nullptr);
    ~PhoneConnection() override;

    QTcpSocket *socket() const { return m_socket; }
    /// The phone's address, kept from the start so that it is known after the connection ends.
    QHostAddress peerAddress() const { return m_peerAddress; }
    bool isOpen() const;
    /// Whether the phone has closed its end, even while unread data waits here.
    bool peerHasClosed() const;

    /// Whether code lines from this connection are taken: the user paired the phone over it, or
    /// allowed it. The approval ends with the connection; a phone that connects again is asked
    /// again, since nothing the phone sends tells it from another host at its address.
    bool isApproved() const { return m_approved; }
    void approve() { m_approved = true; }

    /// Queues a read of exactly `count` bytes (at least one), delivered by `dataRead` once they
    /// are there, which may be before this returns.
    void readExactly(qint64 count, Tag tag);
    void write(const QByteArray &bytes);
    /// Bytes written and not yet handed to the system: answers the phone has not taken.
    qint64 unsentBytes() const;

    void setMessageTime(std::chrono::milliseconds time);
    /// Whether a whole message with a body has come over this connection.
    bool hasCompletedMessage() const { return m_completedMessage; }
    /// Cuts the connection at once; nothing buffered or arriving later is delivered.
    void close();

Q_SIGNALS:
    void dataRead(const QByteArray &data, phonlink::PhoneConnection::Tag tag);
    void disconnected();
    /// A message did not arrive whole within the message time.
    void messageTimedOut();

private:
    struct Read {
        qint64 count;
        Tag tag;
    };

    void deliverBuffered();
    void updateMessageTimer();

    QTcpSocket *m_socket;
    QHostAddress m_peerAddress;
    std::optional<Read> m_queuedRead;
    bool m_delivering = false;
    bool m_approved = false;
    bool m_completedMessage = false;
    tarnwick::platform::Timer m_messageTimer;
};

} // namespace phonlink
