#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace tarnwick {

/// Lets a second start of the program hand its files to the one already running, for this user
/// and this settings folder only.
class InstanceServer final : public QObject {
public:
    using Received = std::function<void(const QStringList &paths)>;

    InstanceServer(QString name, Received received, QObject *parent = nullptr);
    ~InstanceServer() override;

    /// The name of this user's server, one per settings folder.
    static QString defaultName();
    /// Gives the paths to the running program; false when none is running.
    static bool handOver(const QString &name, const QStringList &paths);

    /// Starts listening, replacing a server left behind by a program that has ended.
    bool listen();

private:
    void readFrom(QLocalSocket *socket);

    QString m_name;
    Received m_received;
    QLocalServer *m_server;
};

} // namespace tarnwick
