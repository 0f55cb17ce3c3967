#include <support/qrreading/qrpictures.h>

#include <qrreading/pdfpagerenderer.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>
#include <csignal>
#include <stop_token>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// The processes that \a parent has started and not yet waited for.
QList<pid_t> childrenOf(pid_t parent)
{
    QList<pid_t> children;
    const QString wanted = QString::number(parent);
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (command) state ppid ...; the command may hold blanks and brackets.
        const QString line = QString::fromUtf8(stat.readAll());
        const QStringList fields = line.mid(line.lastIndexOf(u')') + 2).split(u' ');
        if (fields.size() > 1 && fields[1] == wanted)
            children.append(entry.toInt());
    }
    return children;
}

// The processor time \a process has had so far, in clock ticks, or -1 once it is gone.
long long processorTicksOf(pid_t process)
{
    QFile stat(u"/proc/"_s + QString::number(process) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QString line = QString::fromUtf8(stat.readAll());
    // After the command: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt
    // utime stime ...
    const QStringList fields = line.mid(line.lastIndexOf(u')') + 2).split(u' ');
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// Generous: the page keeps the library busy for minutes, so only a process that is not ended
// takes this long.
constexpr int patience = 60'000;

TEST(PDFPageRenderer, TheDrawingProcessDiesWithTheProgram)
{
    // Orphans come to this test to be waited for, instead of to the system's first process.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        // The program: draws a page that takes minutes, and is killed meanwhile.
        const PDFPageRenderer renderer(test::busyPDF());
        renderer.render(0, 72, QRectF(), std::chrono::minutes(10), std::stop_token());
        ::_exit(0);
    }
    QList<pid_t> drawing;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !(drawing = childrenOf(program)).isEmpty(); }, patience));
    // Killed only once it draws. Killed sooner, between its start and its asking to die with
    // the program, the drawing process finds itself orphaned and leaves on its own, or takes the
    // program's closed connection for the end of its work; neither says anything of a drawing
    // that runs on. Asking comes first of all it does, so a process that has had a twentieth of
    // a second of processor time has asked long before.
    for (const pid_t child : drawing) {
        const long long enough = ::sysconf(_SC_CLK_TCK) / 20 + 1;
        EXPECT_TRUE(QTest::qWaitFor([&] { return processorTicksOf(child) >= enough; }, patience));
    }
    ::kill(program, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    for (const pid_t orphan : drawing) {
        int ended = 0;
        EXPECT_TRUE(QTest::qWaitFor([&] { return ::waitpid(orphan, &ended, WNOHANG) == orphan; },
                                    patience));
        EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == SIGKILL);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(PDFPageRenderer, TheDrawingProcessKeepsNoneOfTheProgramsDescriptors)
{
    // The writing end of a pipe stands for what the program has open, such as the socket a
    // second start connects to: once the program closes it, the reading end sees its end, unless
    // the drawing process still holds it.
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    std::stop_source stop;
    const PDFPageRenderer renderer(test::busyPDF());
    std::thread drawing(
        [&] { renderer.render(0, 72, QRectF(), std::chrono::minutes(10), stop.get_token()); });
    EXPECT_TRUE(QTest::qWaitFor([] { return !childrenOf(::getpid()).isEmpty(); }, patience));
    ::close(ends[1]);
    pollfd reading{ends[0], POLLIN, 0};
    EXPECT_EQ(::poll(&reading, 1, patience), 1);
    EXPECT_TRUE(reading.revents & POLLHUP);
    stop.request_stop();
    drawing.join();
    ::close(ends[0]);
}

} // namespace
} // namespace tarnwick
