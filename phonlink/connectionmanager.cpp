#include "connectionmanager.h"

#include "approvaldialog.h"
#include "codelinegate.h"
#include "connectiondelegate.h"
#include "dnsservicepublisher.h"
#include "pairingcontroller.h"
#include "phoneconnection.h"

#include <platform/clock.h>

#include <QDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>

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
/// Within this time of an earlier pairing request from the same address, a request is refused
/// without raising the panel, so that no host can keep the panel in the user's face.
constexpr qint64 pairingRequestIntervalMs = 5000;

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
    , m_address(address)
    , m_port(port)
{
    m_publisher->setParent(this);
    m_pairingController->setConnectionDelegate(this);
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
    releaseClient();
    delete m_droppedNotice;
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
    releaseClient();
    m_codelineGate->clear();
    m_pairingConnection = nullptr;
    m_listenError.clear();
    m_announcement = Announcement::Off;
    Q_EMIT stateChanged();
}

void ConnectionManager::testPairing()
{
    m_pairingController->showWindow();
}

void ConnectionManager::pairAnswer(const QString &pairingNumber)
{
    PhoneConnection *connection = std::exchange(m_pairingConnection, nullptr);
    if (!isCurrent(connection)) {
        return;
    }
    // The user answered this phone's own request: it may send code lines from now on.
    m_approvedAddresses.insert(connection->peerAddress());
    m_clientApproved = true;
    m_lastPairingRequests.insert(connection->peerAddress(), tarnwick::platform::Clock::now());
    sendMessage(connection, pairRequestAnswerName, m_uuid + u'|' + pairingNumber);
}

void ConnectionManager::pairAbort()
{
    PhoneConnection *connection = std::exchange(m_pairingConnection, nullptr);
    if (!isCurrent(connection)) {
        return;
    }
    m_lastPairingRequests.insert(connection->peerAddress(), tarnwick::platform::Clock::now());
    sendMessage(connection, pairRequestAbortName, m_uuid);
}

bool ConnectionManager::isListening() const
{
    return m_tcpServer->isListening();
}

PhoneConnection *ConnectionManager::tcpClient() const
{
    return m_tcpClient;
}

quint16 ConnectionManager::serverPort() const
{
    return m_tcpServer->serverPort();
}

QString ConnectionManager::stateText() const
{
    if (!m_tcpServer->isListening()) {
        return m_listenError.isEmpty() ? tr("Not running")
                                       : tr("Not running: port %1 cannot be used (%2)")
                                             .arg(QString::number(m_port), m_listenError);
    }
    const quint16 port = m_tcpServer->serverPort();
    switch (m_announcement) {
    case Announcement::Off:
    case Announcement::Announcing:
        return tr("Listening on port %1, announcing").arg(port);
    case Announcement::Announced:
        return tr("Listening on port %1, announced").arg(port);
    case Announcement::NoDaemon:
        return tr("Listening on port %1, not announced (no DNS-SD daemon)").arg(port);
    case Announcement::Failed:
        return tr("Listening on port %1, not announced (DNS-SD error %2)")
            .arg(port)
            .arg(m_announcementError);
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
    const QHostAddress peer = connection->peerAddress();
    if (m_tcpClient && m_tcpClient->peerHasClosed()) {
        // Gone, though not yet noticed: it holds no place, and a panel for it closes unanswered.
        releaseClient();
    }
    const bool active = m_tcpClient && m_tcpClient->isOpen();
    const auto refuse = [connection, &peer](const char *reason) {
        qCInfo(lcPhonlink, "Refused a phone connection from %s: %s",
               qUtf8Printable(peer.toString()), reason);
        connection->close();
        connection->deleteLater();
    };
    // While the user decides about a phone, the panel must keep speaking of that phone: a
    // newcomer would otherwise receive the answer the user meant for the other.
    if (active && awaitsUser()) {
        refuse("the user is answering the connected phone");
        return;
    }
    // A paired phone keeps its place: only a connection from its own address (the phone
    // reconnecting) replaces it, so another host cannot push it off the link.
    if (active && m_clientApproved && m_tcpClient->peerAddress() != peer) {
        refuse("a paired phone is connected");
        return;
    }
    bool approved = m_approvedAddresses.contains(peer);
    if (active && m_clientApproved) {
        // The paired phone is still connected, so this is someone else at its address, or the
        // phone again after losing its connection unnoticed: the user is asked before its code
        // lines count.
        qCInfo(lcPhonlink, "A second connection from %s replaces the paired phone unapproved",
               qUtf8Printable(peer.toString()));
        approved = false;
    }
    releaseClient();
    m_tcpClient = connection;
    m_clientApproved = approved;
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
    connect(connection, &PhoneConnection::disconnected, this, [this, connection] {
        if (m_tcpClient == connection) {
            releaseClient();
        }
    });
    sendMessage(connection, bccName, m_uuid);
}

void ConnectionManager::releaseClient()
{
    closeApprovalDialog();
    PhoneConnection *connection = m_tcpClient;
    m_tcpClient = nullptr;
    m_clientApproved = false;
    if (!connection) {
        return;
    }
    if (m_pairingConnection == connection) {
        // Nobody is left to answer: the panel goes as if cancelled, and nothing is sent.
        m_pairingConnection = nullptr;
        m_lastPairingRequests.insert(connection->peerAddress(), tarnwick::platform::Clock::now());
        m_pairingController->dismiss();
    }
    disconnect(connection, nullptr, this, nullptr);
    connection->close();
    connection->deleteLater();
}

bool ConnectionManager::isCurrent(const PhoneConnection *connection) const
{
    return connection && connection == m_tcpClient && connection->isOpen();
}

bool ConnectionManager::isApproved(const PhoneConnection &connection) const
{
    return &connection == m_tcpClient.data() && m_clientApproved;
}

bool ConnectionManager::awaitsUser() const
{
    return (m_pairingConnection && m_pairingConnection.data() == m_tcpClient.data()) ||
           m_approvalDialog != nullptr;
}

bool ConnectionManager::pairingRequestTooSoon(const QHostAddress &peer) const
{
    const QDateTime last = m_lastPairingRequests.value(peer);
    // Either way round, in case the clock was set back.
    return last.isValid() &&
           qAbs(last.msecsTo(tarnwick::platform::Clock::now())) < pairingRequestIntervalMs;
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
        releaseClient();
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
        const QHostAddress peer = connection->peerAddress();
        if (pairingRequestTooSoon(peer)) {
            qCInfo(lcPhonlink, "Refused a pairing request from %s: it came too soon after the last",
                   qUtf8Printable(peer.toString()));
            sendMessage(connection, pairRequestAbortName, m_uuid);
            return;
        }
        m_lastPairingRequests.insert(peer, tarnwick::platform::Clock::now());
        // Nothing more is read from this phone until the user has answered.
        m_pairingConnection = connection;
        m_pairingController->showWindow(peer.toString());
    } else if (name == codelineName && fields.size() >= 3) {
        if (isApproved(*connection)) {
            receiveCodeline(connection, fields.at(1), fields.at(2));
        } else {
            askApproval(connection, fields.at(1), fields.at(2));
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

void ConnectionManager::askApproval(PhoneConnection *connection, const QString &messageId,
                                    const QString &codeline)
{
    // A code line opens a payment, so a phone that was not paired in this run has to be let in
    // by the user; until then nothing more is read from it.
    closeApprovalDialog();
    m_approvalDialog = createApprovalDialog(connection->peerAddress().toString());
    const QPointer<PhoneConnection> asking(connection);
    connect(m_approvalDialog.get(), &QDialog::finished, this,
            [this, asking, messageId, codeline](int result) {
                closeApprovalDialog();
                PhoneConnection *phone = asking;
                if (!isCurrent(phone)) {
                    return;
                }
                if (result != QDialog::Accepted) {
                    qCInfo(lcPhonlink, "Closed the phone connection from %s: the user denied it",
                           qUtf8Printable(phone->peerAddress().toString()));
                    releaseClient();
                    return;
                }
                m_approvedAddresses.insert(phone->peerAddress());
                m_clientApproved = true;
                receiveCodeline(phone, messageId, codeline);
            });
    m_approvalDialog->show();
    m_approvalDialog->raise();
    m_approvalDialog->activateWindow();
}

void ConnectionManager::closeApprovalDialog()
{
    if (!m_approvalDialog) {
        return;
    }
    // The dialog may be the sender of the signal being handled.
    QDialog *dialog = m_approvalDialog.release();
    disconnect(dialog, nullptr, this, nullptr);
    dialog->hide();
    dialog->deleteLater();
}

void ConnectionManager::reportDroppedCodeline()
{
    ++m_droppedCodelines;
    // A burst drops many lines at once: the notice is brought up to date once it is over.
    if (!m_droppedNoticePending) {
        m_droppedNoticePending = true;
        QMetaObject::invokeMethod(this, &ConnectionManager::showDroppedNotice,
                                  Qt::QueuedConnection);
    }
}

void ConnectionManager::showDroppedNotice()
{
    m_droppedNoticePending = false;
    if (m_droppedCodelines == 0) {
        return;
    }
    if (!m_droppedNotice) {
        m_droppedNotice = new QMessageBox(QMessageBox::Information, tr("Phone Connection"),
                                          QString(), QMessageBox::Ok);
        m_droppedNotice->setObjectName(u"DroppedCodelinesNotice"_s);
        m_droppedNotice->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_droppedNotice, &QDialog::finished, this, [this] { m_droppedCodelines = 0; });
    }
    // One notice, its count kept up to date, however many lines the burst held.
    const QString why = tr("they repeated a line just received, or came faster than payment "
                           "windows can be opened.");
    m_droppedNotice->setText(
        m_droppedCodelines == 1
            ? tr("1 code line from the phone was not taken: it repeated a line just received, or "
                 "came faster than payment windows can be opened.")
            : tr("%1 code lines from the phone were not taken: %2")
                  .arg(m_droppedCodelines)
                  .arg(why));
    if (!m_droppedNotice->isVisible()) {
        m_droppedNotice->show();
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
