#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace tarnwick {

/// Lets a second start of the program hand its files to the one already running, for this user
/// and this settings folder only. Both ends check that the other runs as the same user, so a
/// socket of someone else's is neither handed files nor taken for the running program.
class InstanceServer final : public QObject {
public:
    using Received = std::function<void(const QStringList &paths)>;

    InstanceServer(QString name, Received received, QObject *parent = nullptr);
    ~InstanceServer() override;

    /// The path of this user's server, one per settings folder, inside the user's runtime
    /// folder (or, without a usable one, a private folder of the user's): no other user can
    /// place a socket there.
    static QString defaultName();
    /// `$XDG_RUNTIME_DIR` when it is a folder of this user's that nobody else may enter; else
    /// such a folder in the user's cache, made when missing; empty when neither can be had.
    static QString socketFolder();
    /// Whether the process at the other end of a connected local socket runs as this user.
    static bool peerIsThisUser(qintptr descriptor);
    /// How long a start waits for the running program to greet it or to answer a request. A
    /// program busy for longer is taken for none: the start runs on its own, and finds the
    /// documents that program has open locked (the document controller then offers to open
    /// them read-only or to wait).
    static constexpr int answerMilliseconds = 5000;

    /// Gives the paths to the running program; false when none is running, or none answered
    /// that it took them.
    static bool handOver(const QString &name, const QStringList &paths);

    /// Starts listening, replacing a server left behind by a program that has ended or held
    /// by a process that does not answer.
    bool listen();

private:
    void readFrom(QLocalSocket *socket);

    QString m_name;
    Received m_received;
    QLocalServer *m_server;
};

} // namespace tarnwick
