#include <masterdata/externaldataupdates.h>
#include <masterdata/filedownloader.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Code = ExternalDataUpdates::Error::Code;

const QByteArray fullList = R"({
    "bankMaster": {"fileName": "bcbankenstamm.zip", "lastUpdate": "2024-03-01"},
    "postalCodes2": {"fileName": "plz.txt", "lastUpdate": "2024-02-15"},
    "izvList": {"fileName": "izv.txt", "lastUpdate": "2024-01-10", "size": 7},
    "sepaBanks": {"fileName": "sepa_banks.csv", "lastUpdate": "2024-01-11", "isEmpty": true},
    "sepaCountries": {"fileName": "sepa_countries.txt", "lastUpdate": "2024-01-12"},
    "ibanFormats": {"fileName": "iban.json", "lastUpdate": "2024-01-13"},
    "bankHolidays": {"fileName": "holidays.json", "lastUpdate": "2024-01-14"},
    "appConfiguration": {"fileName": "config.json", "lastUpdate": "2024-01-15"},
    "unknown": 3
})";

std::vector<ExternalData> everyKind()
{
    return {allExternalData.begin(), allExternalData.end()};
}

/// Reads `content` as a downloaded list.
platform::Result<ExternalDataUpdates> readList(const QByteArray &content,
                                               const std::vector<ExternalData> &kinds)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"files.json"_s);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    std::optional<platform::Result<ExternalDataUpdates>> result;
    ExternalDataUpdates::read(
        path, kinds, [&result](platform::Result<ExternalDataUpdates> read) { result = read; });
    EXPECT_TRUE(result.has_value());
    return *result;
}

TEST(ExternalDataUpdates, ReadsEveryKindUnderItsKeyAtTheLocalStartOfTheDay)
{
    const auto list = readList(fullList, everyKind());
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->map.size(), 8u);
    const auto &bank = list->map.at(ExternalData::bankMasterData);
    EXPECT_EQ(bank.file, u"bcbankenstamm.zip"_s);
    EXPECT_EQ(bank.date, QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_EQ(bank.date.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(list->map.at(ExternalData::postalCodes).file, u"plz.txt"_s);
    EXPECT_EQ(list->map.at(ExternalData::payments).file, u"izv.txt"_s);
    EXPECT_EQ(list->map.at(ExternalData::configuration).date,
              QDateTime(QDate(2024, 1, 15), QTime(0, 0)));
    EXPECT_TRUE(list->map.at(ExternalData::sepaBanks).isEmpty);
    EXPECT_FALSE(bank.isEmpty);
}

TEST(ExternalDataUpdates, AOneKindReadNeedsOnlyThatMember)
{
    const auto list =
        readList(R"({"izvList": {"fileName": "izv.txt", "lastUpdate": "2024-01-10"}})",
                 {ExternalData::payments});
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->map.size(), 1u);
    EXPECT_EQ(list->map.at(ExternalData::payments).file, u"izv.txt"_s);
}

TEST(ExternalDataUpdates, RejectsMalformedLists)
{
    const std::vector<ExternalData> payments{ExternalData::payments};
    const struct {
        const char *content;
        std::vector<ExternalData> kinds;
        Code code;
        QString date;
    } cases[] = {
        {R"({"izvList": {"fileName": "izv.txt", "lastUpdate": "2024-01-10"}})",
         everyKind(),
         Code::invalidJSON,
         {}},
        {R"({"izvList": "izv.txt"})", payments, Code::invalidJSON, {}},
        {R"({"izvList": {"fileName": 12, "lastUpdate": "2024-01-10"}})",
         payments,
         Code::invalidJSON,
         {}},
        {R"({"izvList": {"fileName": "izv.txt"}})", payments, Code::invalidJSON, {}},
        {R"([{"izvList": {"fileName": "izv.txt", "lastUpdate": "2024-01-10"}}])",
         payments,
         Code::invalidJSON,
         {}},
        {R"({"izvList": {"fileName": "izv.txt", "lastUpdate": "01.03.2024"}})", payments,
         Code::invalidDate, u"01.03.2024"_s},
        {R"({"izvList": {"fileName": "izv.txt", "lastUpdate": "2024-02-30"}})", payments,
         Code::invalidDate, u"2024-02-30"_s},
        // A name from the list must not reach another folder or another host.
        {R"({"izvList": {"fileName": "../secret", "lastUpdate": "2024-01-10"}})",
         payments,
         Code::invalidJSON,
         {}},
        {R"({"izvList": {"fileName": "..", "lastUpdate": "2024-01-10"}})",
         payments,
         Code::invalidJSON,
         {}},
        {R"({"izvList": {"fileName": "https://elsewhere/x", "lastUpdate": "2024-01-10"}})",
         payments,
         Code::invalidJSON,
         {}},
        {R"({"izvList": {"fileName": "a%2fb", "lastUpdate": "2024-01-10"}})",
         payments,
         Code::invalidJSON,
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        const auto list = readList(QByteArray(c.content), c.kinds);
        ASSERT_FALSE(list.has_value());
        EXPECT_EQ(list.error(), (ExternalDataUpdates::Error{c.code, c.date}.toError()));
    }
}

TEST(ExternalDataUpdates, AnEmptyFileGivesTheJSONReadersError)
{
    const auto list = readList({}, everyKind());
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error().domain, jsonErrorDomain());
}

TEST(ExternalDataUpdates, HandsOnTheDownloadersError)
{
    const platform::Error failure{u"Elsewhere"_s, 7, {}};
    std::optional<platform::Result<ExternalDataUpdates>> result;
    ExternalDataUpdates::read(
        platform::Unexpected(failure), everyKind(),
        [&result](platform::Result<ExternalDataUpdates> read) { result = read; });
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), failure);
}

TEST(ExternalDataUpdates, FileAddressesLieBesideTheList)
{
    const QUrl base(u"https://example.test/qz2/master/"_s);
    EXPECT_EQ(ExternalDataUpdates::fileAddress(base, u"files.json"_s),
              QUrl(u"https://example.test/qz2/master/files.json"_s));
    EXPECT_TRUE(ExternalDataUpdates::fileAddress(base, u"sub/files.json"_s).isEmpty());
    EXPECT_EQ(masterDataBaseAddress().scheme(), u"https"_s);
    EXPECT_EQ(masterDataBaseAddress().path(), u"/qz2/master/"_s);
}

} // namespace
} // namespace tarnwick
