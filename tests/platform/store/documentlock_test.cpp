#include "tools/lockprobemodel.h"

#include <platform/store/documentlock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

// Generous: the probe answers at once, but a loaded machine may start it slowly.
constexpr int probeMilliseconds = 60000;

struct ProbeResult {
    int exitCode = -1;
    QString output;
};

ProbeResult runProbe(const QStringList &arguments)
{
    QProcess probe;
    probe.start(QString::fromUtf8(STORE_LOCK_PROBE), arguments);
    probe.closeWriteChannel();
    if (!probe.waitForFinished(probeMilliseconds))
        return {};
    return {probe.exitCode(), QString::fromUtf8(probe.readAllStandardOutput()).trimmed()};
}

qsizetype notesIn(const QString &path)
{
    auto store =
        PersistentStore::open(path, test::lockProbeModel(), PersistentStore::Kind::Document,
                              nullptr, PersistentStore::Access::ReadOnly);
    if (!store)
        return -1;
    auto context = ObjectContext::create(*store);
    return context ? (*context)->count(FetchRequest{u"Note"_s, {}, {}, 0, true}).value_or(-1) : -1;
}

TEST(DocumentLock, SecondProcessNeitherOpensForWritingNorSaves)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Payments.tarnwick2"_s);
    auto store = PersistentStore::open(path, test::lockProbeModel());
    ASSERT_TRUE(store);
    {
        auto context = ObjectContext::create(*store);
        ASSERT_TRUE(context);
        (*context)->insertObject(u"Note"_s)->setValue(u"title"_s, u"first"_s);
        ASSERT_TRUE((*context)->save());
    }

    const ProbeResult writing = runProbe({u"write"_s, path, u"second"_s});
    EXPECT_EQ(writing.output, u"locked"_s);
    EXPECT_NE(writing.exitCode, 0);
    // Read-only, it sees what the writer saved and saves nothing of its own.
    const ProbeResult reading = runProbe({u"read"_s, path, u"second"_s});
    EXPECT_EQ(reading.output, u"notes 1 refused"_s);
    EXPECT_EQ(notesIn(path), 1);
    // In this process too, a second open for writing is refused while the first lasts.
    const auto again = PersistentStore::open(path, test::lockProbeModel());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, StoreError::Code::Locked);

    store->reset();
    EXPECT_EQ(runProbe({u"write"_s, path, u"second"_s}).output, u"notes 1 saved"_s);
    EXPECT_EQ(notesIn(path), 2);
}

// However the holder ends, even killed, its document is free again for writing.
TEST(DocumentLock, EndsWithTheProcessThatHoldsIt)
{
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "ended");
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Payments.tarnwick2"_s);
        QProcess holder;
        holder.start(QString::fromUtf8(STORE_LOCK_PROBE), {u"hold"_s, path});
        ASSERT_TRUE(holder.waitForReadyRead(probeMilliseconds));
        ASSERT_EQ(holder.readLine().trimmed(), "held");

        EXPECT_TRUE(DocumentLock::isHeldElsewhere(path));
        const auto refused = PersistentStore::open(path, test::lockProbeModel());
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code, StoreError::Code::Locked);
        EXPECT_EQ(notesIn(path), 0);

        if (kill)
            ::kill(pid_t(holder.processId()), SIGKILL);
        else
            holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(probeMilliseconds));
        EXPECT_FALSE(DocumentLock::isHeldElsewhere(path));
        EXPECT_TRUE(PersistentStore::open(path, test::lockProbeModel()));
    }
}

// Where a file system keeps no locks, a file beside the document stands in, and one left by a
// process that has ended holds nothing.
TEST(DocumentLock, LockFileStandsInWhereTheFileSystemHasNoLocks)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Payments.tarnwick2"_s);
    const QString lockFile = DocumentLock::lockFilePath(path);
    {
        auto lock = DocumentLock::acquire(path, nullptr, DocumentLock::Method::lockFile);
        ASSERT_TRUE(lock);
        EXPECT_TRUE(QFile::exists(lockFile));
        DocumentLock::Error error = DocumentLock::Error::failed;
        EXPECT_FALSE(DocumentLock::acquire(path, &error, DocumentLock::Method::lockFile));
        EXPECT_EQ(error, DocumentLock::Error::heldElsewhere);
    }
    EXPECT_FALSE(QFile::exists(lockFile));

    QProcess ended;
    ended.start(u"cat"_s);
    ASSERT_TRUE(ended.waitForStarted(probeMilliseconds));
    const qint64 gone = ended.processId();
    ended.closeWriteChannel();
    ASSERT_TRUE(ended.waitForFinished(probeMilliseconds));
    QFile stale(lockFile);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    stale.write(QByteArray::number(gone) + '\n' + host + '\n');
    stale.close();
    EXPECT_TRUE(DocumentLock::acquire(path, nullptr, DocumentLock::Method::lockFile));
}

QString hostName()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return QString::fromUtf8(host);
}

// The file's time is set rather than waited for: an hour ahead stands for a lock file made just
// now, however slowly the machine runs the test, an hour back for one left long ago.
constexpr qint64 madeJustNow = -3600;
constexpr qint64 leftLongAgo = 3600;

void dateFile(const QString &file, qint64 secondsOld)
{
    struct timespec now {};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
    struct timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec - time_t(secondsOld), 0}};
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

QByteArray contentOf(const QString &file)
{
    QFile read(file);
    return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
}

void writeLockFile(const QString &lockFile, const QByteArray &content,
                   qint64 secondsOld = madeJustNow)
{
    QFile file(lockFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    dateFile(lockFile, secondsOld);
}

// Another process that takes the lock where the file system has none, answering on one line.
class LockFileProbe {
public:
    explicit LockFileProbe(const QString &path,
                           DocumentLock::Method method = DocumentLock::Method::lockFile)
    {
        m_process.start(QString::fromUtf8(STORE_LOCK_PROBE),
                        {method == DocumentLock::Method::lockFileWithoutLinks
                             ? u"lockfile-without-links"_s
                             : u"lockfile"_s,
                         path});
        if (m_process.waitForReadyRead(probeMilliseconds))
            m_answer = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~LockFileProbe()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(probeMilliseconds))
            m_process.kill();
    }
    QString answer() const { return m_answer; }
    qint64 process() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_answer;
};

// What is put in the lock file's place holds nothing and holds nothing up: a FIFO, which a
// blocking open would wait on for ever, or a link, which is not followed. The lock file made in
// its place names its holder, and goes with it.
TEST(DocumentLock, OnlyARegularFileIsALockFileAndItNamesItsHolder)
{
    for (const char *planted : {"fifo", "link", "dangling link"}) {
        SCOPED_TRACE(planted);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Payments.tarnwick2"_s);
        const QString lockFile = DocumentLock::lockFilePath(path);
        const QString outside = folder.filePath(u"outside"_s);
        writeLockFile(outside, "kept\n");
        const QByteArray name = QFile::encodeName(lockFile);
        if (qstrcmp(planted, "fifo") == 0)
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
        else
            ASSERT_EQ(
                ::symlink(qstrcmp(planted, "link") == 0 ? "outside" : "nowhere", name.constData()),
                0);
        EXPECT_FALSE(DocumentLock::lockFileHolder(path, DocumentLock::Method::lockFile));
        {
            LockFileProbe holder(path);
            ASSERT_EQ(holder.answer(), u"held"_s);
            struct stat status {};
            ASSERT_EQ(::lstat(name.constData(), &status), 0);
            EXPECT_TRUE(S_ISREG(status.st_mode));
            const std::optional<DocumentLock::Holder> named =
                DocumentLock::lockFileHolder(path, DocumentLock::Method::lockFile);
            ASSERT_TRUE(named);
            EXPECT_EQ(named->process, holder.process());
            EXPECT_EQ(named->host, hostName());
            EXPECT_EQ(named->user, QString::fromUtf8(::getpwuid(::geteuid())->pw_name));
            EXPECT_EQ(LockFileProbe(path).answer(), u"locked"_s);
            // Where the file system keeps locks of its own, as here, no lock file holds anything.
            EXPECT_FALSE(DocumentLock::lockFileHolder(path));
        }
        EXPECT_FALSE(QFileInfo::exists(lockFile));
        QFile kept(outside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "kept\n");
    }
}

// However far a process got with its lock file when it was killed (here by a limit on the size of
// its files, which ends it as a write passes the limit), no lock file is left empty or half
// written to keep others out, and what it set aside goes with the next lock.
TEST(DocumentLock, AKillWhileTheLockFileIsWrittenLeavesNoneHalfWritten)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Payments.tarnwick2"_s);
    const QByteArray lockFile = QFile::encodeName(DocumentLock::lockFilePath(path));
    int killed = 0;
    for (qint64 limit = 0; limit < 1024; ++limit) {
        SCOPED_TRACE(limit);
        QProcess probe;
        probe.start(QString::fromUtf8(STORE_LOCK_PROBE),
                    {u"lockfile"_s, path, QString::number(limit)});
        probe.closeWriteChannel();
        ASSERT_TRUE(probe.waitForFinished(probeMilliseconds));
        if (probe.exitStatus() == QProcess::NormalExit) {
            EXPECT_EQ(probe.readAllStandardOutput().trimmed(), "held");
            break;
        }
        ++killed;
        struct stat status {};
        EXPECT_NE(::lstat(lockFile.constData(), &status), 0) << status.st_size << " bytes left";
        DocumentLock::Error error = DocumentLock::Error::failed;
        auto lock = DocumentLock::acquire(path, &error, DocumentLock::Method::lockFile);
        EXPECT_TRUE(lock) << int(error);
        lock.reset();
        EXPECT_EQ(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{u"Payments.tarnwick2"_s});
    }
    // Process, computer and user take more bytes than that.
    EXPECT_GE(killed, 6);
}

// A lock file that names no holder, empty or unreadable (what a process killed while making it
// left in earlier versions), keeps others out only while its holder could still be writing it;
// one that names its holder keeps them out however old it is.
TEST(DocumentLock, ALockFileNamingNoHolderHoldsOnlyWhileItCouldStillBeWritten)
{
    const struct {
        const char *name;
        QByteArray content;
        bool named;
    } cases[] = {
        {"empty", "", false},
        {"a process cut short", "42", false},
        {"no process", "\nbuero-pc\nanna\n", false},
        {"cut short in the computer's name", "4242\nbuero", false},
        {"garbage", "\x01\x02\xff", false},
        {"another computer", "4242\nbuero-pc\nanna\n", true},
    };
    for (const auto &c : cases) {
        for (const qint64 age : {madeJustNow, leftLongAgo}) {
            SCOPED_TRACE(std::string(c.name) + (age == madeJustNow ? ", new" : ", old"));
            QTemporaryDir folder;
            const QString path = folder.filePath(u"Payments.tarnwick2"_s);
            const QString lockFile = DocumentLock::lockFilePath(path);
            writeLockFile(lockFile, c.content, age);
            const bool held = c.named || age == madeJustNow;
            EXPECT_EQ(
                DocumentLock::lockFileHolder(path, DocumentLock::Method::lockFile).has_value(),
                held);
            EXPECT_EQ(LockFileProbe(path).answer(), held ? u"locked"_s : u"held"_s);
            EXPECT_EQ(QFileInfo::exists(lockFile), held);
        }
    }
}

// A lock file that names another computer, or a process of this one that still runs, holds the
// document, and says by whom: the user can ask them, or remove the lock file. What it names is
// shown, so it comes without markup or control characters.
TEST(DocumentLock, ALockFileOfAnotherHolderKeepsTheDocumentAndSaysWhoseItIs)
{
    const struct {
        const char *name;
        QByteArray content;
        DocumentLock::Holder holder;
    } cases[] = {
        {"another computer", "4242\nbuero-pc\nanna\n", {u"buero-pc"_s, 4242, u"anna"_s}},
        {"a process that runs here",
         QByteArray::number(::getpid()) + '\n' + hostName().toUtf8(),
         {hostName(), ::getpid(), {}}},
        {"markup", "7\n<b>pc</b>\n\x1b[2Jeve\n", {u"?b?pc?/b?"_s, 7, u"?[2Jeve"_s}},
        {"nothing readable", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Payments.tarnwick2"_s);
        writeLockFile(DocumentLock::lockFilePath(path), c.content);
        EXPECT_EQ(LockFileProbe(path).answer(), u"locked"_s);
        EXPECT_EQ(DocumentLock::lockFileHolder(path, DocumentLock::Method::lockFile), c.holder);
        EXPECT_TRUE(QFileInfo::exists(DocumentLock::lockFilePath(path)));
    }
}

// Where a file system keeps no locks and makes no links, a lock file is made under its name and
// written then. A program that stalls between the two for longer than the bound (here its empty
// file is dated an hour back while it stalls) may find its lock taken over, or taken and let go,
// or its file removed, when it goes on: it fails its lock then, never holding the document beside
// another, and removes no file that is not its own.
TEST(DocumentLock, AProgramThatFindsItsUnwrittenLockFileTakenOverFailsItsLock)
{
    enum class Meanwhile { taken, takenAndLetGo, removed };
    const struct {
        const char *name;
        Meanwhile meanwhile;
        DocumentLock::Error error;
    } cases[] = {
        {"another program holds it now", Meanwhile::taken, DocumentLock::Error::heldElsewhere},
        {"another program took it and let it go", Meanwhile::takenAndLetGo,
         DocumentLock::Error::failed},
        {"the empty file was removed", Meanwhile::removed, DocumentLock::Error::failed},
    };
    constexpr auto withoutLinks = DocumentLock::Method::lockFileWithoutLinks;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Payments.tarnwick2"_s);
        const QString lockFile = DocumentLock::lockFilePath(path);
        std::unique_ptr<LockFileProbe> other;
        bool stalled = false;
        DocumentLock::setStallBeforeWriting([&] {
            stalled = true;
            EXPECT_EQ(contentOf(lockFile), QByteArray());
            dateFile(lockFile, leftLongAgo);
            switch (c.meanwhile) {
            case Meanwhile::taken:
                other = std::make_unique<LockFileProbe>(path, withoutLinks);
                EXPECT_EQ(other->answer(), u"held"_s);
                break;
            case Meanwhile::takenAndLetGo:
                EXPECT_EQ(LockFileProbe(path, withoutLinks).answer(), u"held"_s);
                break;
            case Meanwhile::removed:
                EXPECT_TRUE(QFile::remove(lockFile));
                break;
            }
        });
        DocumentLock::Error error = DocumentLock::Error::failed;
        auto lock = DocumentLock::acquire(path, &error, withoutLinks);
        DocumentLock::setStallBeforeWriting({});
        EXPECT_TRUE(stalled);
        EXPECT_FALSE(lock);
        EXPECT_EQ(error, c.error);
        if (other) {
            const std::optional<DocumentLock::Holder> holder =
                DocumentLock::lockFileHolder(path, withoutLinks);
            ASSERT_TRUE(holder);
            EXPECT_EQ(holder->process, other->process());
            other.reset();
        }
        // Nothing is left behind, and the next program takes the lock.
        EXPECT_FALSE(QFileInfo::exists(lockFile));
        EXPECT_TRUE(DocumentLock::acquire(path, nullptr, withoutLinks));
    }
}

// A lock that is let go removes its lock file only while the file is still its own: one another
// program put in its place (after taking the lock over, or by hand) stays, with what it says.
TEST(DocumentLock, ALockLetGoRemovesOnlyItsOwnLockFile)
{
    for (const auto method :
         {DocumentLock::Method::lockFile, DocumentLock::Method::lockFileWithoutLinks}) {
        SCOPED_TRACE(int(method));
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Payments.tarnwick2"_s);
        const QString lockFile = DocumentLock::lockFilePath(path);
        auto lock = DocumentLock::acquire(path, nullptr, method);
        ASSERT_TRUE(lock);
        ASSERT_TRUE(QFile::remove(lockFile));
        writeLockFile(lockFile, "4242\nbuero-pc\nanna\n");
        lock.reset();
        EXPECT_EQ(contentOf(lockFile), "4242\nbuero-pc\nanna\n");
    }
}

} // namespace
} // namespace tarnwick::platform
