#include "instanceserver.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr int timeoutMilliseconds = 2000;
// A list of paths is small; anything larger is no request of ours.
constexpr qint64 maximumRequestSize = 1024 * 1024;

} // namespace

InstanceServer::InstanceServer(QString name, Received received, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_received(std::move(received))
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
            readFrom(socket);
        }
    });
}

InstanceServer::~InstanceServer() = default;

QString InstanceServer::defaultName()
{
    const QByteArray folder =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toUtf8();
    return u"tarnwick-"_s +
           QString::fromLatin1(
               QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24));
}

bool InstanceServer::handOver(const QString &name, const QStringList &paths)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMilliseconds))
        return false;
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << paths;
    QByteArray framed;
    QDataStream frame(&framed, QIODevice::WriteOnly);
    frame << static_cast<quint32>(request.size());
    framed.append(request);
    socket.write(framed);
    if (!socket.waitForBytesWritten(timeoutMilliseconds))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMilliseconds);
    return true;
}

bool InstanceServer::listen()
{
    // Listening would replace the socket of a program still running, so ask first.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(timeoutMilliseconds))
        return false;
    // What is left is a socket file of a program that ended without closing it.
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

void InstanceServer::readFrom(QLocalSocket *socket)
{
    const QByteArray available = socket->peek(socket->bytesAvailable());
    if (available.size() < 4)
        return;
    QDataStream header(available);
    quint32 size = 0;
    header >> size;
    if (size > maximumRequestSize) {
        socket->abort();
        return;
    }
    if (available.size() < 4 + static_cast<qsizetype>(size))
        return;
    socket->read(4);
    const QByteArray request = socket->read(size);
    QDataStream in(request);
    in.setVersion(QDataStream::Qt_6_4);
    QStringList paths;
    in >> paths;
    if (in.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    if (m_received)
        m_received(paths);
}

} // namespace tarnwick
