#pragma once

#include <phonlink/connectiondelegate.h>
#include <phonlink/connectionmanager.h>
#include <phonlink/connectionprompts.h>
#include <phonlink/pairingcontroller.h>
#include <phonlink/promptqueue.h>
#include <phonlink/servicepublisher.h>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace phonlink {
class PhoneConnection;
}

namespace phonlink::test {

/// A 36-character installation identifier, as the application makes them.
inline const QString identifier = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

/// The body behind its length field, the length counted in UTF-8 bytes.
QByteArray frame(const QByteArray &body);
/// The frame the program sends: the name, "|" and the payload.
QByteArray programFrame(const char *name, const QString &payload);

/// The phone's side of the link: a real socket on the loopback interface.
class Phone {
public:
    /// Connects from `localAddress` (another loopback address stands for another phone).
    explicit Phone(quint16 port, const QHostAddress &localAddress = QHostAddress::LocalHost);

    bool waitForConnected();
    bool waitForDisconnected();
    void send(const QByteArray &body);
    void sendRaw(const QByteArray &bytes);
    /// The next whole frame, length field included; empty when none comes.
    QByteArray readFrame();
    /// True when nothing has arrived by the time the program has answered what follows.
    qint64 bytesAvailable() const { return m_socket.bytesAvailable(); }
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
};

/// Records registrations and withdrawals instead of announcing anything.
class FakePublisher final : public ServicePublisher {
public:
    enum class Answer { Published, Silent };

    void publish(quint16 port) override;
    void stop() override;

    Answer answer = Answer::Published;
    QList<quint16> registeredPorts;
    int stops = 0;
};

/// Keeps each code line and notes whether every one came on the main thread.
class RecordingDelegate final : public ConnectionDelegate {
public:
    void codelineReceived(const QString &codeline) override;

    QStringList codelines;
    bool onMainThread = true;
};

/// Stands for the program's windows: keeps what the server asks and answers when the test says.
class ScriptedPrompts final : public ConnectionPrompts {
public:
    void showPairingPanel(PairingController &controller, const QString &peerAddress) override;
    void askApproval(const QString &peerAddress, ApprovalAnswer answer) override;
    void withdrawApproval() override;
    void codelinesDropped(int count) override;

    /// The pairing panel's controller while the panel is shown, else none.
    PairingController *shownPanel() const;
    /// The phone that the open approval question is about, or none.
    std::optional<QString> approvalAsked() const { return m_approvalAddress; }
    /// Answers the open approval question, as the user would.
    void answerApproval(Approval approval);

    /// The address of each question in the order asked ("" for a test of the pairing panel).
    QStringList questions;
    int withdrawals = 0;
    /// Each count of dropped code lines, as told.
    QList<int> dropped;

private:
    QPointer<PairingController> m_panel;
    std::optional<QString> m_approvalAddress;
    ApprovalAnswer m_answer;
};

/// Every message the process logs while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    void clear();
};

/// A manager on 127.0.0.1, on a port of the system's choosing, with a fake publisher, a
/// delegate and scripted prompts; prompts follow each other without a pause unless a test sets
/// one. After each test the log must hold none of the secrets.
class PhoneLinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A phone that has connected and read its greeting.
    std::unique_ptr<Phone> connectPhone(const QHostAddress &localAddress = QHostAddress::LocalHost);
    /// A phone that has also paired, answered by OK with "1234".
    std::unique_ptr<Phone> pairedPhone(const QHostAddress &localAddress = QHostAddress::LocalHost);
    /// Waits until the pairing panel shows; its controller, or none when it does not come.
    PairingController *waitForPanel() const;
    /// Waits until the user is asked to approve a phone; its address, or none.
    std::optional<QString> waitForApproval() const;
    /// The server's end of the phone's connection, or none.
    PhoneConnection *serverSide(Phone &phone) const;
    /// Waits until the server holds this many unread bytes of the phone's.
    bool waitForUnreadBytes(Phone &phone, qint64 count) const;
    void setPromptPause(std::chrono::milliseconds pause);

    LogCapture m_log;
    FakePublisher *m_publisher = nullptr;
    RecordingDelegate m_delegate;
    ScriptedPrompts m_prompts;
    std::unique_ptr<ConnectionManager> m_manager;
    /// Texts that must never reach the log.
    QStringList m_secrets;
};

} // namespace phonlink::test
