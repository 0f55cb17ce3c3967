/*
 * Checks the folders StandardFolders hands out and how it moves a former folder into a new one.
 * The tests of the temporary folder work on the real one, which later calls return again, so a
 * test that changes its permissions must put them back. The tests of the shared folders and of
 * gather use a QTemporaryDir instead, the former by pointing environment variables into it.
 */
#include <platform/standardfolders.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using tarnwick::platform::StandardFolders;

namespace {

// Expects a real folder that belongs to the effective user and has mode 0700. As lstat does not
// follow links, a link to such a folder fails too. A failed ASSERT here leaves just this helper,
// and the calling test goes on.
void expectPrivateFolder(const QString &path)
{
    struct stat status {};
    ASSERT_EQ(lstat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, geteuid());
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

// Sets an environment variable for as long as the object lives, then restores what was there
// before. The old state is read by the member initialisers, which run before the constructor's
// body overwrites it.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        // An unset variable and an empty one both read as empty, so the flag decides whether to
        // write the old value back or to remove the variable.
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    // Just the pointer is kept, so the name must outlive the object; string literals do.
    const char *m_name;
    bool m_wasSet;
    QByteArray m_previous;
};

} // namespace

TEST(StandardFolders, TemporaryFolderIsPrivateAndKept)
{
    const auto folder = StandardFolders::temporary();
    ASSERT_TRUE(folder.has_value());
    expectPrivateFolder(*folder);
    // The slash keeps a neighbour whose name merely begins alike, such as /tmpother beside /tmp,
    // from passing as a folder inside.
    EXPECT_TRUE(folder->startsWith(QDir::tempPath() + u"/"_s));
    EXPECT_EQ(StandardFolders::temporary(), folder);
}

TEST(StandardFolders, TemporaryFolderIsMadeAgainWhenRemoved)
{
    const auto first = StandardFolders::temporary();
    ASSERT_TRUE(first.has_value());
    // From here on a remembered path leads nowhere, so the next call has to make a folder. Its
    // path may differ from the first, which is why the two are not compared.
    ASSERT_TRUE(QDir(*first).removeRecursively());

    const auto second = StandardFolders::temporary();
    ASSERT_TRUE(second.has_value());
    expectPrivateFolder(*second);
}

TEST(StandardFolders, TemporaryFolderThatLostItsPrivacyIsRefused)
{
    const auto folder = StandardFolders::temporary();
    ASSERT_TRUE(folder.has_value());
    // Others may now read and enter the folder (mode 0705), which is enough for a refusal.
    ASSERT_TRUE(QFile::setPermissions(*folder, QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadOther |
                                                   QFile::ExeOther));
    EXPECT_EQ(StandardFolders::temporary().error(), StandardFolders::Error::NotPrivate);
    // Back to 0700, the same folder is accepted again, so a refusal does not last. The other tests
    // depend on this step as well.
    ASSERT_TRUE(
        QFile::setPermissions(*folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(StandardFolders::temporary(), folder);
}

TEST(StandardFolders, SharedFoldersAreTheUsersOwn)
{
    // The program's own folder is the caller's to add, so these are the shared XDG folders.
    QTemporaryDir home;
    // Declared outside the block so that the answers, taken while the variables are set, can be
    // checked after the environment is restored.
    std::optional<QString> applicationSupport;
    std::optional<QString> caches;
    {
        ScopedVariable data("XDG_DATA_HOME", QFile::encodeName(home.filePath(u"data"_s)));
        ScopedVariable cache("XDG_CACHE_HOME", QFile::encodeName(home.filePath(u"cache"_s)));
        applicationSupport = StandardFolders::applicationSupport();
        caches = StandardFolders::caches();
    }

    EXPECT_EQ(applicationSupport, home.filePath(u"data"_s));
    EXPECT_EQ(caches, home.filePath(u"cache"_s));
    for (const auto &folder :
         {StandardFolders::documents(), StandardFolders::downloads(), StandardFolders::desktop()}) {
        ASSERT_TRUE(folder.has_value());
        // The names of these folders vary with the desktop's settings and language, so just the
        // start of the path is compared.
        EXPECT_TRUE(folder->startsWith(QDir::homePath()));
    }
}

namespace {

void write(const QString &path, const QByteArray &content)
{
    // The parent folders are made first, as opening a file for writing does not create them.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as "(none)", which tells a missing file from an empty one
    // in a failed comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace

TEST(StandardFolders, AFormerFolderIsMovedWholeWhereTheNewOneIsNotYetThere)
{
    QTemporaryDir home;
    const QString former = home.filePath(u"Brevandor/Tarnwick"_s);
    write(former + u"/Templates/list.html"_s, "mine");
    // A plain directory listing leaves out such a name, so this file shows that hidden entries
    // move too.
    write(former + u"/.hidden"_s, "h");

    EXPECT_TRUE(StandardFolders::gather(former, home.filePath(u"Tarnwick"_s)));
    EXPECT_EQ(read(home.filePath(u"Tarnwick/Templates/list.html"_s)), "mine");
    EXPECT_EQ(read(home.filePath(u"Tarnwick/.hidden"_s)), "h");
    // The publisher's folder went with it, as it held nothing else.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(u"Brevandor"_s)));
    // Nothing there, nothing to do.
    EXPECT_TRUE(StandardFolders::gather(former, home.filePath(u"Tarnwick"_s)));
}

TEST(StandardFolders, AFormerFolderJoinsTheNewOneWithoutOverwritingIt)
{
    QTemporaryDir home;
    // The two names differ only in case, so this test needs a file system that tells them apart.
    const QString former = home.filePath(u"tarnwick"_s);
    const QString current = home.filePath(u"Tarnwick"_s);
    // Both sides have this subfolder but with different files in it, so it has to be merged:
    // a.sqlite joins b.sqlite, and the emptied former subfolder goes.
    write(former + u"/conversion-backups/a.sqlite"_s, "backup");
    write(former + u"/userdefaults"_s, "old");
    write(current + u"/userdefaults"_s, "new");
    write(current + u"/conversion-backups/b.sqlite"_s, "other");

    // The settings both hold stay apart, so the former folder stays with them.
    EXPECT_FALSE(StandardFolders::gather(former, current));
    EXPECT_EQ(read(current + u"/conversion-backups/a.sqlite"_s), "backup");
    EXPECT_EQ(read(current + u"/conversion-backups/b.sqlite"_s), "other");
    EXPECT_EQ(read(current + u"/userdefaults"_s), "new");
    EXPECT_EQ(read(former + u"/userdefaults"_s), "old");
    EXPECT_FALSE(QFileInfo::exists(former + u"/conversion-backups"_s));
}
