#include <masterdata/compression.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

/// Writes an archive with the given members; libzip takes any member name, unsafe ones too.
void writeArchive(const QString &path,
                  const std::vector<std::pair<QByteArray, QByteArray>> &members)
{
    int error = 0;
    zip_t *archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    // The contents must outlive the archive until it is closed.
    for (const auto &[name, content] : members) {
        zip_source_t *source = zip_source_buffer(archive, content.constData(),
                                                 static_cast<zip_uint64_t>(content.size()), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

TEST(Compression, ZipAndUnzipRoundTripWithProgressUpToOne)
{
    QTemporaryDir folder;
    const QString original = folder.filePath(u"bcbankenstamm"_s);
    QByteArray content;
    for (int line = 0; line < 2000; ++line)
        content += "01 00100 line " + QByteArray::number(line) + "\r\n";
    {
        QFile file(original);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString archive = folder.filePath(u"bank.zip"_s);
    ASSERT_TRUE(Compression::zip(original, archive).has_value());

    std::vector<double> progress;
    const QString destination = folder.filePath(u"unpacked"_s);
    ASSERT_TRUE(Compression::unzip(archive, destination, [&progress](double fraction) {
                    progress.push_back(fraction);
                }).has_value());
    QFile unpacked(destination + u"/bcbankenstamm"_s);
    ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly));
    EXPECT_EQ(unpacked.readAll(), content);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_EQ(QFileInfo(destination).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
}

TEST(Compression, RefusesMembersThatWouldLeaveTheFolder)
{
    const QByteArray names[] = {"../escaped", "/tmp/absolute", "sub/file", "sub\\file", ".."};
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.constData());
        QTemporaryDir folder;
        const QString archive = folder.filePath(u"evil.zip"_s);
        writeArchive(archive, {{"plain", "fine"}, {name, "payload"}});
        const QString destination = folder.filePath(u"out/unpacked"_s);
        const auto unpacked = Compression::unzip(archive, destination);
        ASSERT_FALSE(unpacked.has_value());
        EXPECT_EQ(unpacked.error(), Compression::Error::unsafeEntry);
        EXPECT_FALSE(QFile::exists(destination));
        EXPECT_FALSE(QFile::exists(folder.filePath(u"escaped"_s)));
        EXPECT_FALSE(QFile::exists(folder.filePath(u"out/escaped"_s)));
    }
}

TEST(Compression, RefusesArchivesThatUnpackBeyondTheCap)
{
    QTemporaryDir folder;
    const QString archive = folder.filePath(u"bomb.zip"_s);
    const QByteArray zeros(Compression::maximumUnpackedSize / 2 + 1, '\0');
    writeArchive(archive, {{"first", zeros}, {"second", zeros}});
    const auto unpacked = Compression::unzip(archive, folder.filePath(u"unpacked"_s));
    ASSERT_FALSE(unpacked.has_value());
    EXPECT_EQ(unpacked.error(), Compression::Error::tooLarge);
}

TEST(Compression, ReportsDamagedArchivesAndAnExistingDestination)
{
    QTemporaryDir folder;
    const QString notAnArchive = folder.filePath(u"page.zip"_s);
    {
        QFile file(notAnArchive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html>Not found</html>");
    }
    const auto damaged = Compression::unzip(notAnArchive, folder.filePath(u"a"_s));
    ASSERT_FALSE(damaged.has_value());
    EXPECT_EQ(damaged.error(), Compression::Error::damaged);

    const QString archive = folder.filePath(u"good.zip"_s);
    writeArchive(archive, {{"plain", "fine"}});
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"taken"_s));
    const auto taken = Compression::unzip(archive, folder.filePath(u"taken"_s));
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error(), Compression::Error::destinationExists);
}

} // namespace
} // namespace tarnwick
