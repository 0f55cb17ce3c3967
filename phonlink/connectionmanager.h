#pragma once

#include "connectionprompts.h"
#include "phonlink_export.h"

#include <platform/expected.h>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QTcpServer;

namespace phonlink {

class CodelineGate;
class ConnectionDelegate;
class PairingController;
class PhoneConnection;
class PromptQueue;
class ServicePublisher;

/// The phone server: listens for the phone companion, announces itself by DNS-SD, pairs through
/// the pairing panel and hands each code line of an approved phone to its delegate, a few at a
/// time. Everything runs on the main thread. What it asks and tells the user goes through its
/// prompts (`ConnectionPrompts`), which the program shows in its windows.
///
/// The link has no authentication of its own. What the user approves is a connection: the one
/// a phone paired over, or the one the user allowed when asked. Nothing the phone
/// sends outlives its connection (no message of the protocol carries anything back from the
/// pairing), so an address proves nothing, and a phone that connects again is asked again.
/// Each connection is served on its own, and no host can hold a place it does not use: a
/// connection must send whole messages in time and read its answers, and past the limit a
/// newcomer takes the place of one the user has neither approved nor is being asked about;
/// one address holds only a few places, and a newcomer past them takes only its own. The
/// pairing panel and the approval dialog come one at a time, in the order asked, with a pause after
/// each.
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

    struct Limits {
        /// Connections served at once. Past it, a newcomer takes the place of a connection
        /// that is neither approved nor before the user (one of the address that holds the
        /// most places, the one that came first of them; one waiting for the user only when no
        /// other is left), never one from an address over which the user paired or approved a
        /// phone, unless the newcomer comes from there too; with none such, the newcomer is
        /// closed.
        int connections = 8;
        /// Connections served at once from one address. Past it, a newcomer from that address
        /// takes the place of one of that address's own (as above), never another's: a host
        /// that connects again and again keeps no phone of another address out.
        int connectionsPerAddress = 3;
        /// How long a message may take to come whole (the first one of a connection from the
        /// moment it connects); a connection that takes longer is closed.
        std::chrono::milliseconds messageTime = std::chrono::seconds(10);
        /// Answers written and not yet taken by the phone; a connection past it is closed.
        qint64 unsentBytes = 256 * 1024;
        /// The quiet time after the pairing panel or the approval dialog closes, before the
        /// next one opens.
        std::chrono::milliseconds promptPause = std::chrono::seconds(5);
    };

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
    /// Not owned, cleared before it goes away. Without prompts nobody can answer: a pairing
    /// request is refused and a phone that has not paired is turned away.
    ConnectionPrompts *prompts() const { return m_userPrompts; }
    void setPrompts(ConnectionPrompts *prompts) { m_userPrompts = prompts; }

    QString uuid() const { return m_uuid; }
    QHostAddress address() const { return m_address; }
    /// The port asked for; `serverPort()` is the one bound.
    quint16 port() const { return m_port; }
    Limits limits() const { return m_limits; }
    void setLimits(const Limits &limits);

    /// Listens, then announces the bound port. When listening fails nothing is announced, the
    /// failure is logged and kept in the state, and a later call may try again.
    tarnwick::platform::Expected<void, Error> startServer();
    /// Withdraws the announcement, stops listening and cuts every phone's connection; what would
    /// be sent afterwards is dropped. `startServer()` may follow.
    void stopServer();
    /// Shows the pairing panel as a pairing request would, without a phone to answer.
    void testPairing();

    /// Answers the pending pairing request with the number as typed, and approves the connection
    /// that asked. Without a pending request on a connection still open, nothing is sent.
    void pairAnswer(const QString &pairingNumber);
    /// Refuses the pending pairing request.
    void pairAbort();

    bool isListening() const;
    quint16 serverPort() const;
    Announcement announcement() const { return m_announcement; }
    /// Why listening failed last, as the socket layer said it; empty while listening.
    QString listenError() const { return m_listenError; }
    /// The DNS-SD error code of a failed announcement.
    int announcementError() const { return m_announcementError; }
    /// The server's state in English words, for the log; the preferences say it from the strings
    /// table.
    QString stateText() const;
    /// The state in English words when the user should know it (the port cannot be used, or the
    /// service is not announced); empty while all is well or the server is off by choice.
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
    /// The phones connected, oldest first.
    QList<PhoneConnection *> connections() const { return m_connections; }
    ServicePublisher *publisher() const { return m_publisher; }
    PairingController *pairingController() const { return m_pairingController; }
    CodelineGate *codelineGate() const { return m_codelineGate; }
    PromptQueue *promptQueue() const { return m_prompts; }

Q_SIGNALS:
    /// Listening, the announcement or a listening failure changed.
    void stateChanged();

private:
    void acceptConnections();
    void accept(PhoneConnection *connection);
    /// The connection among \a candidates that \a newcomer may take the place of, or none.
    PhoneConnection *connectionToGive(const QList<PhoneConnection *> &candidates,
                                      const PhoneConnection &newcomer) const;
    static bool isSameAddress(const PhoneConnection &one, const PhoneConnection &other);
    bool isApprovedAddress(const QHostAddress &address) const;
    /// Keeps a place for the address of a connection the user paired or approved.
    void rememberApproved(const PhoneConnection &connection);
    void release(PhoneConnection *connection);
    void releaseAll();
    bool isCurrent(const PhoneConnection *connection) const;
    void reportDroppedCodeline();
    void tellDroppedCodelines();
    void handleLength(PhoneConnection *connection, const QByteArray &field);
    void handleMessage(PhoneConnection *connection, const QByteArray &body);
    void receiveCodeline(PhoneConnection *connection, const QString &messageId,
                         const QString &codeline);
    bool showPairingPanel(PhoneConnection *connection);
    bool askApproval(PhoneConnection *connection, const QString &messageId,
                     const QString &codeline);
    void answerApproval(quint64 question, ConnectionPrompts::Approval approval,
                        const QString &messageId, const QString &codeline);
    void withdrawApproval();
    /// Frames and writes a message, then queues the next length read: every answer lets the
    /// phone's next message be read.
    void sendMessage(PhoneConnection *connection, const QString &header, const QString &payload);
    void readNextMessage(PhoneConnection *connection);
    void setAnnouncement(Announcement announcement);

    ConnectionDelegate *m_delegate = nullptr;
    ConnectionPrompts *m_userPrompts = nullptr;
    QTcpServer *m_tcpServer;
    /// Owned, as children; each leaves this list before it is deleted.
    QList<PhoneConnection *> m_connections;
    ServicePublisher *m_publisher;
    QString m_uuid;
    PairingController *m_pairingController;
    CodelineGate *m_codelineGate;
    PromptQueue *m_prompts;
    QHostAddress m_address;
    quint16 m_port;
    Limits m_limits;
    QString m_listenError;
    int m_announcementError = 0;
    Announcement m_announcement = Announcement::Off;
    /// The connection whose pairing request the panel answers.
    QPointer<PhoneConnection> m_pairingConnection;
    /// Whether the approval question is open, and the connection whose code line it asks about.
    bool m_askingApproval = false;
    QPointer<PhoneConnection> m_approvalConnection;
    /// Addresses over which the user paired or approved a phone, latest last: a connection from
    /// one of them gives its place to no host of another address.
    QList<QHostAddress> m_approvedAddresses;
    /// Counts the approval questions, so that the answer to one withdrawn is not taken.
    quint64 m_approvalQuestion = 0;
    /// Code lines dropped since the prompts were last told.
    int m_droppedCodelines = 0;
};

} // namespace phonlink
