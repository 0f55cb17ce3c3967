#include "instanceserver.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr int timeoutMilliseconds = 2000;
// A list of paths is small; anything larger is no request of ours.
constexpr qint64 maximumRequestSize = 1024 * 1024;
// The running program greets each connection, and answers each request once it has taken it:
// a socket that connects but says nothing is held by no running program (a process started
// by one that has ended may still hold its listening socket), and is neither handed files nor
// taken for the running program.
constexpr char greeting = 'T';
constexpr char answer = 'K';

// Reads from \a socket until \a wanted arrives; false when the peer ends or stays silent for
// the whole \a timeout.
bool awaitByte(QLocalSocket &socket, char wanted, int timeout)
{
    QDeadlineTimer deadline(timeout);
    while (true) {
        char got = 0;
        while (socket.getChar(&got))
            if (got == wanted)
                return true;
        if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState ||
            !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
}

// Owned by this user, a real folder (not a link to one) and closed to everyone else.
bool isPrivateFolder(const QString &path)
{
    struct stat status {};
    if (path.isEmpty() || lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

QString ownFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        return {};
    const QString folder = QDir(cache).filePath(u"runtime"_s);
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(cache);
        if (mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
            return {};
    }
    return isPrivateFolder(folder) ? folder : QString();
}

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
            if (!peerIsThisUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
            socket->putChar(greeting);
            readFrom(socket);
        }
    });
}

InstanceServer::~InstanceServer() = default;

QString InstanceServer::socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return runtime;
    return ownFolder();
}

QString InstanceServer::defaultName()
{
    const QByteArray settings =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toUtf8();
    const QString name =
        u"tarnwick-"_s +
        QString::fromLatin1(
            QCryptographicHash::hash(settings, QCryptographicHash::Sha256).toHex().left(24));
    const QString folder = socketFolder();
    // Without a private folder there is no safe place: the program then runs on its own.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

bool InstanceServer::peerIsThisUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
            0 ||
        size != sizeof credentials)
        return false;
    return credentials.uid == geteuid();
}

bool InstanceServer::handOver(const QString &name, const QStringList &paths)
{
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMilliseconds))
        return false;
    // The paths being opened are the user's business; a server of someone else's gets none.
    if (!peerIsThisUser(socket.socketDescriptor()))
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
    // Written is not received: only the running program's answer ends this start.
    if (!awaitByte(socket, answer, answerMilliseconds))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMilliseconds);
    return true;
}

bool InstanceServer::listen()
{
    if (m_name.isEmpty())
        return false;
    // Listening would replace the socket of a program still running, so ask first: it greets.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(timeoutMilliseconds) && peerIsThisUser(probe.socketDescriptor()) &&
        awaitByte(probe, greeting, answerMilliseconds))
        return false;
    probe.abort();
    // What is left is a socket file of a program that ended without closing it, or one that a
    // process it started still holds without answering.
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
    // Answered before the paths are opened: opening may wait on the user (a prompt to repair a
    // document), and the second start must not take that for a program that does not answer.
    socket->putChar(answer);
    socket->flush();
    // Opening may wait in an event loop, where the socket that brought the paths may close and
    // go: the paths are handled once this handler has returned.
    QMetaObject::invokeMethod(
        this,
        [this, paths] {
            if (m_received)
                m_received(paths);
        },
        Qt::QueuedConnection);
}

} // namespace tarnwick
