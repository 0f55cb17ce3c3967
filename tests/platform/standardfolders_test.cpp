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

void expectPrivateFolder(const QString &path)
{
    struct stat status {};
    ASSERT_EQ(lstat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, geteuid());
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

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
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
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
    EXPECT_TRUE(folder->startsWith(QDir::tempPath() + u"/"_s));
    EXPECT_EQ(StandardFolders::temporary(), folder);
}

TEST(StandardFolders, TemporaryFolderIsMadeAgainWhenRemoved)
{
    const auto first = StandardFolders::temporary();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(QDir(*first).removeRecursively());

    const auto second = StandardFolders::temporary();
    ASSERT_TRUE(second.has_value());
    expectPrivateFolder(*second);
}

TEST(StandardFolders, TemporaryFolderThatLostItsPrivacyIsRefused)
{
    const auto folder = StandardFolders::temporary();
    ASSERT_TRUE(folder.has_value());
    ASSERT_TRUE(QFile::setPermissions(*folder, QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadOther |
                                                   QFile::ExeOther));
    EXPECT_EQ(StandardFolders::temporary().error(), StandardFolders::Error::NotPrivate);
    ASSERT_TRUE(
        QFile::setPermissions(*folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(StandardFolders::temporary(), folder);
}

TEST(StandardFolders, SharedFoldersAreTheUsersOwn)
{
    // The program's own folder is the caller's to add, so these are the shared XDG folders.
    QTemporaryDir home;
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
        EXPECT_TRUE(folder->startsWith(QDir::homePath()));
    }
}
