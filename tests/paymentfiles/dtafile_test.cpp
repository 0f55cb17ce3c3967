/*
 * Checks the bytes DTAFile::write leaves on disk and the error it returns when the text or the
 * path will not do. A test writes into its own QTemporaryDir, which goes away with its files at
 * the end, so nothing carries over between tests.
 */
#include <paymentfiles/dta/dtafile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

// A file that cannot be opened reads as empty, so the tests here compare with non-empty bytes.
QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

TEST(DTAFile, WritesOneLatin1BytePerCharacter)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"order.dta"_s);
    ASSERT_TRUE(DTAFile::write(path, u"Zürich ÿ"_s).has_value());
    // In UTF-8 both letters would take two bytes; \xFF is the last code Latin-1 has.
    EXPECT_EQ(contents(path), QByteArray("Z\xFCrich \xFF"));

    // A second order replaces the file whole.
    ASSERT_TRUE(DTAFile::write(path, u"Bern"_s).has_value());
    EXPECT_EQ(contents(path), QByteArray("Bern"));
}

TEST(DTAFile, RefusesTextOutsideLatin1AndKeepsTheOldFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"order.dta"_s);
    ASSERT_TRUE(DTAFile::write(path, u"old"_s).has_value());

    const auto written = DTAFile::write(path, u"12 €"_s);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), DTAFile::Error::notLatin1);
    EXPECT_EQ(contents(path), QByteArray("old"));
    // Listing the folder shows that the refused write left no partial or temporary file beside the
    // old one.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"order.dta"_s});
}

TEST(DTAFile, ReportsAFolderItCannotWriteTo)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto written = DTAFile::write(folder.filePath(u"missing/order.dta"_s), u"text"_s);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), DTAFile::Error::notWritten);
}

} // namespace
} // namespace tarnwick::test
