#include <app/instanceserver.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QString uniqueName()
{
    return u"tarnwick-test-"_s + QUuid::createUuid().toString(QUuid::Id128);
}

// What \a call gives, run on a thread of its own as a second start would run in a process of its
// own, while this thread's event loop serves the running program's side.
template<typename Call>
auto meanwhile(Call call)
{
    std::future<decltype(call())> result = std::async(std::launch::async, std::move(call));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        60'000));
    return result.get();
}

bool handOverMeanwhile(const QString &name, const QStringList &paths)
{
    return meanwhile([name, paths] { return InstanceServer::handOver(name, paths); });
}

TEST(InstanceServer, ASecondStartHandsItsFilesToTheRunningOne)
{
    const QString name = uniqueName();
    EXPECT_FALSE(InstanceServer::handOver(name, {u"/a.tarnwick"_s}));

    QList<QStringList> received;
    InstanceServer server(name, [&](const QStringList &paths) { received.append(paths); });
    ASSERT_TRUE(server.listen());
    // Another server of the same name does not take over.
    EXPECT_FALSE(meanwhile([name] { return InstanceServer(name, {}).listen(); }));

    EXPECT_TRUE(handOverMeanwhile(name, {u"/a.tarnwick"_s, u"/b c.tarnwick"_s}));
    EXPECT_TRUE(handOverMeanwhile(name, {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0], (QStringList{u"/a.tarnwick"_s, u"/b c.tarnwick"_s}));
    EXPECT_TRUE(received[1].isEmpty());
}

TEST(InstanceServer, ASocketThatNobodyAnswersIsNoRunningProgram)
{
    // A process that a program started before it died still holds the program's listening
    // socket: connections wait in its queue, and nobody answers them.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = folder.filePath(u"server"_s);
    const int held = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(held, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(name).constData(),
                 sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(held, 8), 0);

    // A second start does not end on it, and starts a server of its own in its place.
    EXPECT_FALSE(InstanceServer::handOver(name, {u"/a.tarnwick"_s}));
    QList<QStringList> received;
    InstanceServer server(name, [&](const QStringList &paths) { received.append(paths); });
    EXPECT_TRUE(server.listen());
    EXPECT_TRUE(handOverMeanwhile(name, {u"/b.tarnwick"_s}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], QStringList{u"/b.tarnwick"_s});
    ::close(held);
}

/// Sets an environment variable for the scope, restoring it after.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_previous;
};

TEST(InstanceServer, LivesInAPrivateFolderOfTheUserOnly)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray path = QFile::encodeName(runtime.path());
    const ScopedEnvironment xdg("XDG_RUNTIME_DIR", path);

    ASSERT_EQ(chmod(path.constData(), 0700), 0);
    EXPECT_EQ(InstanceServer::socketFolder(), runtime.path());
    const QString name = InstanceServer::defaultName();
    EXPECT_EQ(QFileInfo(name).absolutePath(), runtime.path());
    EXPECT_TRUE(QFileInfo(name).fileName().startsWith(u"tarnwick-"_s));
    EXPECT_EQ(name, InstanceServer::defaultName());

    // A runtime folder that others may enter is passed over for one of the user's own.
    ASSERT_EQ(chmod(path.constData(), 0755), 0);
    const QString fallback = InstanceServer::socketFolder();
    ASSERT_FALSE(fallback.isEmpty());
    EXPECT_NE(fallback, runtime.path());
    EXPECT_EQ(QFileInfo(fallback).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
              0);
}

TEST(InstanceServer, ASocketPlantedUnderTheFormerNameGetsNothing)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    const ScopedEnvironment xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString name = InstanceServer::defaultName();

    // The name the program used to listen under, in the shared temporary folder.
    QLocalServer planted;
    const QString former = QDir(QDir::tempPath()).filePath(QFileInfo(name).fileName());
    QLocalServer::removeServer(former);
    ASSERT_TRUE(planted.listen(former));
    EXPECT_FALSE(InstanceServer::handOver(name, {u"/secret.tarnwick"_s}));
    // A connection the hand-over made would be waiting in the socket's queue by now.
    EXPECT_FALSE(planted.waitForNewConnection(0));
    EXPECT_FALSE(planted.hasPendingConnections());

    InstanceServer server(name, {});
    EXPECT_TRUE(server.listen());
    planted.close();
}

TEST(InstanceServer, RefusesAPeerOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "Only root can connect as another user";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QString name = folder.filePath(u"server"_s);
    QList<QStringList> received;
    InstanceServer server(name, [&](const QStringList &paths) { received.append(paths); });
    ASSERT_TRUE(server.listen());
    const QByteArray socketPath = QFile::encodeName(name);
    ASSERT_EQ(chmod(socketPath.constData(), 0777), 0);

    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << QStringList{u"/from/another/user"_s};
    QByteArray framed;
    QDataStream frame(&framed, QIODevice::WriteOnly);
    frame << static_cast<quint32>(request.size());
    framed.append(request);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As "nobody": connect, send a well-formed request and stay until the server hangs up.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            _exit(3);
        // The server may hang up before the request is all written: that is a refusal too,
        // not a signal that ends this child.
        const ssize_t sent =
            send(fd, framed.constData(), static_cast<size_t>(framed.size()), MSG_NOSIGNAL);
        if (sent < 0 && (errno == EPIPE || errno == ECONNRESET))
            _exit(0);
        if (sent != framed.size())
            _exit(4);
        char byte = 0;
        _exit(read(fd, &byte, 1) <= 0 ? 0 : 5);
    }
    int status = 0;
    // The bound only keeps a fault finite; a loaded machine may take its time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 60'000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The server hung up before the peer ended: whatever it made of the request has been done.
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty());

    // The same request from this user is taken.
    EXPECT_TRUE(handOverMeanwhile(name, {u"/mine.tarnwick"_s}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 60'000));
}

} // namespace
} // namespace tarnwick
