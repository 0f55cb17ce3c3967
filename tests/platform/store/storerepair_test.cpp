#include "tools/lockprobemodel.h"

#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/store/storerepair.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

// Generous: the probe answers at once, but a loaded machine may start it slowly.
constexpr int probeMilliseconds = 60000;

void writeNotes(const QString &path, int count)
{
    auto store = PersistentStore::open(path, test::lockProbeModel());
    ASSERT_TRUE(store);
    auto context = ObjectContext::create(*store);
    ASSERT_TRUE(context);
    for (int index = 0; index < count; ++index)
        (*context)->insertObject(u"Note"_s)->setValue(u"title"_s, QString(200, u'n'));
    ASSERT_TRUE((*context)->save());
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSet<QString> repairFiles(const QString &folder)
{
    const QStringList entries = QDir(folder).entryList({u".tarnwick-repair-*"_s},
                                                       QDir::Files | QDir::Hidden | QDir::System);
    return {entries.cbegin(), entries.cend()};
}

// A repair in another process that the system ends midway through its copy: no file of it may
// grow past 64 KB.
void killRepairMidway(const QString &path)
{
    QProcess probe;
    probe.start(QString::fromUtf8(STORE_LOCK_PROBE), {u"repair"_s, path, u"65536"_s});
    ASSERT_TRUE(probe.waitForFinished(probeMilliseconds));
    ASSERT_EQ(probe.exitStatus(), QProcess::CrashExit);
}

// What a repair killed during its copy leaves goes at the next open for writing or the next
// repair of that document: its own copies only, as regular files. A link or a FIFO of such a
// name stays, and so do the copies of another document's repair, until that one's turn.
TEST(StoreRepair, WhatAKilledRepairLeftGoesAtTheNextOpenOrRepair)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Payments.tarnwick2"_s);
    const QString other = folder.filePath(u"Other.tarnwick2"_s);
    writeNotes(path, 2000);
    writeNotes(other, 2000);
    killRepairMidway(path);
    const QSet<QString> left = repairFiles(folder.path());
    ASSERT_FALSE(left.isEmpty());
    killRepairMidway(other);
    const QSet<QString> otherLeft = repairFiles(folder.path()) - left;
    ASSERT_FALSE(otherLeft.isEmpty());

    // Named as the copies of this document's repair would be, and as an earlier build named its.
    QString copy;
    for (const QString &name : left)
        if (copy.isEmpty() || name.size() < copy.size())
            copy = name;
    const QString outside = folder.filePath(u"outside"_s);
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    ASSERT_EQ(::symlink("outside", QFile::encodeName(folder.filePath(copy + u"-shm"_s))), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(copy + u"-wal"_s)), 0600), 0);
    {
        QFile earlier(folder.filePath(u".tarnwick-repair-Ab3xY9"_s));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    }
    const QByteArray before = bytesOf(path);

    // Read-only, nothing is removed: another program may be repairing it.
    ASSERT_TRUE(PersistentStore::open(path, test::lockProbeModel(), PersistentStore::Kind::Document,
                                      nullptr, PersistentStore::Access::ReadOnly));
    EXPECT_TRUE(repairFiles(folder.path()).contains(left));
    ASSERT_TRUE(PersistentStore::open(path, test::lockProbeModel()));
    const QSet<QString> planted = {copy + u"-shm"_s, copy + u"-wal"_s};
    EXPECT_EQ(repairFiles(folder.path()), otherLeft + planted);
    EXPECT_EQ(bytesOf(outside), "kept");
    EXPECT_EQ(bytesOf(path), before);

    const auto repaired =
        StoreRepair::repair(folder.path(), u"Other.tarnwick2"_s, u"Other-corrupt.tarnwick2"_s);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repairFiles(folder.path()), planted);
}

// The repair renames the document's file: another program writing into it would go on into the
// damaged one, and its edits would be lost. While one holds it, nothing is read or renamed.
TEST(StoreRepair, ADocumentAnotherProgramWritesIntoIsNotRepaired)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Payments.tarnwick2"_s);
    writeNotes(path, 10);
    QProcess holder;
    holder.start(QString::fromUtf8(STORE_LOCK_PROBE), {u"hold"_s, path});
    ASSERT_TRUE(holder.waitForReadyRead(probeMilliseconds));
    ASSERT_EQ(holder.readLine().trimmed(), "held");
    const QByteArray before = bytesOf(path);

    const auto refused = StoreRepair::repair(folder.path(), u"Payments.tarnwick2"_s,
                                             u"Payments-corrupt.tarnwick2"_s);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), StoreRepair::Error::heldElsewhere);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"Payments.tarnwick2"_s});
    EXPECT_EQ(bytesOf(path), before);

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(probeMilliseconds));
    EXPECT_TRUE(StoreRepair::repair(folder.path(), u"Payments.tarnwick2"_s,
                                    u"Payments-corrupt.tarnwick2"_s));
}

} // namespace
} // namespace tarnwick::platform
