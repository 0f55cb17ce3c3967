#pragma once

#include <phonlink/connectiondelegate.h>
#include <phonlink/connectionmanager.h>
#include <phonlink/promptqueue.h>
#include <phonlink/servicepublisher.h>

#include <QByteArray>
#include <QDialog>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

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

/// The visible top-level dialog of that object name, or none.
QDialog *visibleDialog(const QString &objectName);
/// Waits for the visible dialog of that object name; none when it does not come.
QDialog *waitForDialog(const QString &objectName);
void click(QWidget *dialog, const char *buttonName);
/// Replaces the pairing field's text by typing.
void typePairingNumber(QWidget *panel, const QString &number);

/// A manager on 127.0.0.1, on a port of the system's choosing, with a fake publisher, and a
/// delegate; prompts follow each other without a pause unless a test sets one. After each test
/// the log must hold none of the secrets.
class PhoneLinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A phone that has connected and read its greeting.
    std::unique_ptr<Phone> connectPhone(const QHostAddress &localAddress = QHostAddress::LocalHost);
    /// A phone that has also paired, answered by OK with "1234".
    std::unique_ptr<Phone> pairedPhone(const QHostAddress &localAddress = QHostAddress::LocalHost);
    QDialog *panel() const;
    /// The server's end of the phone's connection, or none.
    PhoneConnection *serverSide(Phone &phone) const;
    /// Waits until the server holds this many unread bytes of the phone's.
    bool waitForUnreadBytes(Phone &phone, qint64 count) const;
    void setPromptPause(std::chrono::milliseconds pause);

    LogCapture m_log;
    FakePublisher *m_publisher = nullptr;
    RecordingDelegate m_delegate;
    std::unique_ptr<ConnectionManager> m_manager;
    /// Texts that must never reach the log.
    QStringList m_secrets;
};

} // namespace phonlink::test
