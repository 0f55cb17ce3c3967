#include <platform/store/documentlock.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

struct flock byteOf(short type, off_t at)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = at;
    range.l_len = 1;
    return range;
}

// A document open here read-only is asked about every few seconds while SQLite reads it in this
// process: the asking neither takes the document's lock nor drops the locks the process holds on
// the file (a close of any description of the file would), and it follows a file put in the
// document's place.
TEST(DocumentLockProbe, AsksWithoutTakingTheLockOrDroppingThisProcesssLocks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"Konto.tarnwick2"_s);
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<DocumentLock> other = DocumentLock::acquire(path);
    ASSERT_TRUE(other);

    // SQLite's shared lock: the process's own, on its byte past 1 GiB, taken through SQLite's
    // description of the file; another description, kept open, looks at it.
    const int reader = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    const int looking = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GE(looking, 0);
    constexpr off_t sharedByte = 0x40000000 + 2;
    struct flock shared = byteOf(F_RDLCK, sharedByte);
    ASSERT_EQ(::fcntl(reader, F_SETLK, &shared), 0);
    const auto readLockKept = [looking] {
        struct flock wanted = byteOf(F_WRLCK, sharedByte);
        return ::fcntl(looking, F_OFD_GETLK, &wanted) == 0 && wanted.l_type != F_UNLCK;
    };
    ASSERT_TRUE(readLockKept());

    {
        const DocumentLockProbe probe(path);
        for (int ask = 0; ask < 3; ++ask)
            EXPECT_EQ(probe.isHeldElsewhere(), true);
        EXPECT_TRUE(readLockKept());

        // Let go, the document can be taken by the next program: the probe took nothing. (The
        // lock let go here closes a description of the file in this process, which drops the
        // read lock: it is taken again.)
        other.reset();
        ASSERT_EQ(::fcntl(reader, F_SETLK, &shared), 0);
        EXPECT_EQ(probe.isHeldElsewhere(), false);
        EXPECT_TRUE(readLockKept());
        other = DocumentLock::acquire(path);
        ASSERT_TRUE(other);
        EXPECT_EQ(probe.isHeldElsewhere(), true);
        EXPECT_TRUE(readLockKept());
        other.reset();
        EXPECT_EQ(probe.isHeldElsewhere(), false);

        // Another file in the document's place is the one asked about; with none there, nothing
        // is known.
        ASSERT_TRUE(QFile::rename(path, path + u".old"_s));
        EXPECT_EQ(probe.isHeldElsewhere(), std::nullopt);
        other = DocumentLock::acquire(path);
        ASSERT_TRUE(other);
        EXPECT_EQ(probe.isHeldElsewhere(), true);
        other.reset();
        EXPECT_EQ(probe.isHeldElsewhere(), false);
    }
    ::close(looking);
    ::close(reader);
}

} // namespace
} // namespace tarnwick::platform
