#pragma once

#include "phonlink_export.h"

#include <platform/expected.h>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QDialog;
class QMessageBox;
class QTcpServer;

namespace phonlink {

class CodelineGate;
class ConnectionDelegate;
class PairingController;
class PhoneConnection;
class ServicePublisher;

/// The phone server: listens for the phone companion, announces itself by DNS-SD, pairs through
/// the pairing panel and hands each code line of an approved phone to its delegate, a few at a
/// time. One phone is served at a time; everything runs on the main thread.
///
/// The link has no authentication of its own: it trusts the local network, and a phone is
/// known by its address once the user has paired or allowed it. While the user answers for a
/// connection, and while a paired phone is connected, other hosts are turned away.
class PHONLINK_EXPORT ConnectionManager final : public QObject {
    Q_OBJECT
public:
    enum class Error {
        /// The server could not listen on its address and port (the port is taken, say).
        ListenFailed,
        /// A message body would exceed the 9,999 bytes that a length field can say.
        MessageTooLong,
    };

    /// How far the announcement on the local network has come.
    enum class Announcement { Off, Announcing, Announced, NoDaemon, Failed };

    static constexpr quint16 defaultPort = 49139;
    static constexpr qsizetype maximumBodyLength = 9999;

    /// A server for the given installation identifier, neither listening nor announced, that
    /// announces itself through the system's DNS-SD daemon when started.
    explicit ConnectionManager(const QString &uuid,
                               const QHostAddress &address = QHostAddress::AnyIPv4,
                               quint16 port = defaultPort, QObject *parent = nullptr);
    ConnectionManager(const QString &uuid, const QHostAddress &address, quint16 port,
                      std::unique_ptr<ServicePublisher> publisher, QObject *parent = nullptr);
    ~ConnectionManager() override;

    /// Not owned: the delegate clears itself before it goes away.
    ConnectionDelegate *delegate() const { return m_delegate; }
    void setDelegate(ConnectionDelegate *delegate) { m_delegate = delegate; }

    QString uuid() const { return m_uuid; }
    QHostAddress address() const { return m_address; }
    /// The port asked for; `serverPort()` is the one bound.
    quint16 port() const { return m_port; }

    /// Listens, then announces the bound port. When listening fails nothing is announced, the
    /// failure is logged and kept in the state, and a later call may try again.
    tarnwick::platform::Expected<void, Error> startServer();
    /// Withdraws the announcement, stops listening and cuts the phone's connection; what would
    /// be sent afterwards is dropped. `startServer()` may follow.
    void stopServer();
    /// Shows the pairing panel as a pairing request would, without a phone to answer.
    void testPairing();

    /// Answers the pending pairing request with the number as typed, and approves that phone.
    /// Without a pending request on the connection that asked, nothing is sent.
    void pairAnswer(const QString &pairingNumber);
    /// Refuses the pending pairing request.
    void pairAbort();

    bool isListening() const;
    quint16 serverPort() const;
    Announcement announcement() const { return m_announcement; }
    /// The server's state in words, for the preferences.
    QString stateText() const;
    /// The state in words when the user should know it (the port cannot be used, or the service
    /// is not announced); empty while all is well or the server is off by choice.
    QString problemText() const;

    /// Frames a message: the body `header` + "|" + `payload`, behind its length in UTF-8 bytes
    /// as four zero-padded digits.
    static tarnwick::platform::Expected<QByteArray, Error> createMessage(const QString &payload,
                                                                         const QString &header);
    /// The body as text, or none when it is not valid UTF-8.
    static std::optional<QString> decodeMessage(const QByteArray &body);
    /// The length that a length field announces: exactly four ASCII digits, else none.
    static std::optional<int> getMessageLength(const QByteArray &field);

    QTcpServer *tcpServer() const { return m_tcpServer; }
    PhoneConnection *tcpClient() const;
    ServicePublisher *publisher() const { return m_publisher; }
    PairingController *pairingController() const { return m_pairingController; }
    CodelineGate *codelineGate() const { return m_codelineGate; }

Q_SIGNALS:
    /// Listening, the announcement or a listening failure changed.
    void stateChanged();

private:
    void acceptConnections();
    void accept(PhoneConnection *connection);
    void releaseClient();
    bool isCurrent(const PhoneConnection *connection) const;
    bool isApproved(const PhoneConnection &connection) const;
    /// Whether the pairing panel or the approval dialog waits for the user's answer.
    bool awaitsUser() const;
    bool pairingRequestTooSoon(const QHostAddress &peer) const;
    void reportDroppedCodeline();
    void showDroppedNotice();
    void handleLength(PhoneConnection *connection, const QByteArray &field);
    void handleMessage(PhoneConnection *connection, const QByteArray &body);
    void receiveCodeline(PhoneConnection *connection, const QString &messageId,
                         const QString &codeline);
    void askApproval(PhoneConnection *connection, const QString &messageId,
                     const QString &codeline);
    void closeApprovalDialog();
    /// Frames and writes a message, then queues the next length read: every answer lets the
    /// phone's next message be read.
    void sendMessage(PhoneConnection *connection, const QString &header, const QString &payload);
    void readNextMessage(PhoneConnection *connection);
    void setAnnouncement(Announcement announcement);

    ConnectionDelegate *m_delegate = nullptr;
    QTcpServer *m_tcpServer;
    QPointer<PhoneConnection> m_tcpClient;
    ServicePublisher *m_publisher;
    QString m_uuid;
    PairingController *m_pairingController;
    CodelineGate *m_codelineGate;
    QHostAddress m_address;
    quint16 m_port;
    QString m_listenError;
    int m_announcementError = 0;
    Announcement m_announcement = Announcement::Off;
    /// The connection whose pairing request the panel answers.
    QPointer<PhoneConnection> m_pairingConnection;
    std::unique_ptr<QDialog> m_approvalDialog;
    /// Addresses whose phones may send code lines, until the program quits.
    QSet<QHostAddress> m_approvedAddresses;
    /// Whether `m_tcpClient` may send code lines: it came from an approved address and took
    /// nobody's place, or the user approved it.
    bool m_clientApproved = false;
    /// When each address last asked to pair, or its panel last closed.
    QHash<QHostAddress, QDateTime> m_lastPairingRequests;
    QPointer<QMessageBox> m_droppedNotice;
    int m_droppedCodelines = 0;
    bool m_droppedNoticePending = false;
};

} // namespace phonlink
