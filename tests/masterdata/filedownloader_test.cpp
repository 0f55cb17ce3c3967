#include <masterdata/externaldataupdates.h>
#include <masterdata/filedownloader.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

FileDownloader testCopies()
{
    return FileDownloader(u"CachedExternalData"_s, u":/masterdata-tests"_s);
}

struct Answer {
    platform::Result<QString> file;
    QByteArray content;
};

/// The downloader's answer, which must have come before `download` returned.
std::optional<Answer> ask(FileDownloader &downloader, const QUrl &address)
{
    std::optional<Answer> answer;
    downloader.download(
        address, [](std::int64_t, std::int64_t) { ADD_FAILURE() << "no progress expected"; },
        [&answer](platform::Result<QString> file) {
            answer = Answer{file, {}};
            if (file) {
                QFile read(*file);
                if (read.open(QIODevice::ReadOnly))
                    answer->content = read.readAll();
            }
        });
    return answer;
}

TEST(FileDownloader, FindsTheListByTheLastComponentOfTheServerAddress)
{
    FileDownloader downloader = testCopies();
    EXPECT_FALSE(downloader.isRemote());
    const auto answer =
        ask(downloader, ExternalDataUpdates::fileAddress(masterDataBaseAddress(), u"files.json"_s));
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->file.has_value());
    QFile original(u":/masterdata-tests/CachedExternalData/files.json"_s);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(answer->content, original.readAll());
    // The copy it handed out is gone once the completion has returned.
    EXPECT_FALSE(QFile::exists(*answer->file));
}

TEST(FileDownloader, AnswersFileNotExistAtOnceForNamesOutsideItsFolder)
{
    FileDownloader downloader = testCopies();
    const QString addresses[] = {
        u"https://example.test/qz2/master/missing.txt"_s,
        u"https://example.test/qz2/master/"_s,
        u"file:///masterdata-tests/CachedExternalData/.."_s,
    };
    for (const QString &address : addresses) {
        SCOPED_TRACE(address.toStdString());
        const auto answer = ask(downloader, QUrl(address));
        ASSERT_TRUE(answer.has_value());
        ASSERT_FALSE(answer->file.has_value());
        EXPECT_EQ(answer->file.error().domain, FileDownloader::errorDomain());
        EXPECT_EQ(answer->file.error().code, static_cast<int>(FileDownloader::Error::fileNotExist));
    }
}

TEST(FileDownloader, ServesTheListReader)
{
    FileDownloader downloader = testCopies();
    std::optional<platform::Result<ExternalDataUpdates>> list;
    ExternalDataUpdates::fetch(
        {allExternalData.begin(), allExternalData.end()}, downloader, masterDataBaseAddress(),
        [&list](platform::Result<ExternalDataUpdates> read) { list = read; });
    ASSERT_TRUE(list.has_value());
    ASSERT_TRUE(list->has_value());
    EXPECT_EQ((*list)->map.at(ExternalData::payments).file, u"izv.txt"_s);
}

} // namespace
} // namespace tarnwick
