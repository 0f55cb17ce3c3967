#include "tools/lockprobemodel.h"

#include <platform/store/documentlock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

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

} // namespace
} // namespace tarnwick::platform
