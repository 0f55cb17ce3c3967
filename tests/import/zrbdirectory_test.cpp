#include <import/zrbdirectory.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class ZRBDirectoryTest : public ::testing::Test {
protected:
    void touch(const QString &name)
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QUrl folder() const { return QUrl::fromLocalFile(m_folder.path()); }
    QUrl file(const QString &name) const { return QUrl::fromLocalFile(m_folder.filePath(name)); }

    QTemporaryDir m_folder;
};

TEST_F(ZRBDirectoryTest, AcceptsAFolderWithTheThreeDataFiles)
{
    for (const QString &name : {u"qblast.dbf"_s, u"qbopen.dbf"_s, u"qbarchiv.dbf"_s})
        touch(name);
    auto made = ZRBDirectory::make(folder());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->url(ZRBDirectory::File::categories), file(u"categories.xml"_s));
    touch(u"categories.xml"_s);
    EXPECT_TRUE(ZRBDirectory::make(folder()));
}

TEST_F(ZRBDirectoryTest, NamesTheFirstFileThatFails)
{
    touch(u"qbopen.dbf"_s);
    auto refused = ZRBDirectory::make(folder());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              (ZRBDirectory::Failure{ZRBDirectory::Error::invalidFile, file(u"qblast.dbf"_s)}));

    touch(u"qblast.dbf"_s);
    touch(u"qbarchiv.dbf"_s);
    QFile::remove(m_folder.filePath(u"qbopen.dbf"_s));
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"qbopen.dbf"_s));
    refused = ZRBDirectory::make(folder());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().url, file(u"qbopen.dbf"_s));
}

} // namespace
} // namespace tarnwick
