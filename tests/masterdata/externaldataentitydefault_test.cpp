#include <support/masterdata/fakes.h>
#include <support/platform/recorder.h>
#include <support/platform/testserver.h>

#include <masterdata/compression.h>
#include <masterdata/externaldataentitydefault.h>
#include <masterdata/externaldataserialization.h>
#include <masterdata/urldownloader.h>
#include <platform/clock.h>

#include <QCoreApplication>
#include <QNetworkReply>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::FakeDownloader;
using test::FakeStore;
using test::LineSerialization;
using test::Recorder;
using test::waitFor;
using Phase = ExternalDataStatus::Phase;
using Completed = std::optional<platform::Error>;

const QUrl base(u"https://example.test/qz2/master/"_s);
const QDateTime storedUpdate(QDate(2024, 1, 2), QTime(10, 30));
const QDateTime storedServerDay(QDate(2024, 1, 5), QTime(0, 0));
const QDateTime listDay(QDate(2024, 1, 10), QTime(0, 0));
const QDateTime now(QDate(2024, 1, 11), QTime(8, 15));

const QByteArray list = R"({"izvList": {"fileName": "izv.txt", "lastUpdate": "2024-01-10"}})";

/// A payments provider over a fake store that holds one old row and both dates.
class ProviderTest : public ::testing::Test {
public:
    void SetUp() override { reset(); }
    /// A fresh store, downloader and provider, for each case of a table.
    void reset()
    {
        platform::Clock::pinNow(now);
        provider.reset();
        store = std::make_shared<FakeStore>();
        downloader = std::make_shared<FakeDownloader>(true);
        completions = std::make_unique<Recorder<Completed>>();
        statuses.clear();
        statusOffMainThread = false;
        store->setRows(ExternalData::payments, {u"old"_s});
        store->setLastUpdate(ExternalData::payments, storedUpdate);
        store->setLastUpdateServerDate(ExternalData::payments, storedServerDay);
        downloader->contents = {{u"files.json"_s, list}, {u"izv.txt"_s, "new1\nnew2\n"}};
        make();
    }
    void TearDown() override { platform::Clock::pinNow(std::nullopt); }

    void make(ExternalDataEntityDefault::Decompressing decompressing = {})
    {
        auto owned = std::make_unique<LineSerialization>();
        serialization = owned.get();
        provider = std::make_unique<ExternalDataEntityDefault>(ExternalData::payments, downloader,
                                                               store, std::move(owned), base,
                                                               std::move(decompressing));
        provider->status()->afterChange()->add(
            [this](const ValueChange<ExternalDataStatus> &change) {
                if (QThread::currentThread() != QCoreApplication::instance()->thread())
                    statusOffMainThread = true;
                statuses.push_back(change.newValue);
            });
    }

    void update(std::shared_ptr<Downloader> with = {},
                std::optional<ExternalDataUpdates::Update> entry = {})
    {
        provider->update(std::move(with), std::move(entry),
                         [this](Completed error) { completions->record(error); });
    }

    /// Waits for the completion, then lets anything late arrive, so that a second one shows.
    Completed completion()
    {
        EXPECT_TRUE(waitFor(*completions, 1));
        QCoreApplication::processEvents();
        EXPECT_EQ(completions->size(), 1u);
        return completions->values().empty() ? Completed() : completions->values().front();
    }

    void expectSetUnchanged()
    {
        EXPECT_EQ(store->rows(ExternalData::payments), QStringList{u"old"_s});
        EXPECT_EQ(store->lastUpdate(ExternalData::payments), storedUpdate);
        EXPECT_EQ(store->lastUpdateServerDate(ExternalData::payments), storedServerDay);
        EXPECT_EQ(provider->status()->value(), ExternalDataStatus::finished());
    }

    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    std::shared_ptr<FakeDownloader> downloader = std::make_shared<FakeDownloader>(true);
    LineSerialization *serialization = nullptr;
    std::unique_ptr<ExternalDataEntityDefault> provider;
    std::vector<ExternalDataStatus> statuses;
    bool statusOffMainThread = false;
    std::unique_ptr<Recorder<Completed>> completions;
};

TEST_F(ProviderTest, StartsFromTheStoredLastUpdate)
{
    make();
    EXPECT_EQ(provider->status()->value(), ExternalDataStatus::finished());
    store->setLastUpdate(ExternalData::payments, std::nullopt);
    make();
    EXPECT_EQ(provider->status()->value(), ExternalDataStatus::wasNotUpdated());
}

TEST_F(ProviderTest, AnEqualDayIsCurrentAndOnlyTheServerStampsTheCheck)
{
    for (const bool remote : {true, false}) {
        SCOPED_TRACE(remote);
        store->setLastUpdate(ExternalData::payments, std::nullopt);
        store->setLastUpdateServerDate(ExternalData::payments, listDay);
        downloader = std::make_shared<FakeDownloader>(remote);
        downloader->contents = {{u"izv.txt"_s, "new"}};
        make();
        EXPECT_FALSE(provider->needsUpdate({u"izv.txt"_s, listDay}));
        provider->update(downloader, ExternalDataUpdates::Update{u"izv.txt"_s, listDay},
                         [](Completed error) { EXPECT_FALSE(error.has_value()); });
        EXPECT_TRUE(downloader->requested.isEmpty());
        EXPECT_EQ(provider->status()->value(), ExternalDataStatus::finished());
        EXPECT_EQ(store->lastUpdate(ExternalData::payments),
                  remote ? std::optional(now) : std::nullopt);
        EXPECT_EQ(store->rows(ExternalData::payments), QStringList{u"old"_s});
    }
}

TEST_F(ProviderTest, AnOlderDayDownloadsParsesAndReplacesTheRows)
{
    EXPECT_TRUE(provider->needsUpdate({u"izv.txt"_s, listDay}));
    update();
    EXPECT_FALSE(completion().has_value());
    ASSERT_EQ(downloader->requested.size(), 2);
    EXPECT_EQ(downloader->requested.at(0), QUrl(u"https://example.test/qz2/master/files.json"_s));
    EXPECT_EQ(downloader->requested.at(1), QUrl(u"https://example.test/qz2/master/izv.txt"_s));
    // Neither the list nor the set is taken at any size.
    EXPECT_EQ(downloader->maximumSizes,
              (QList<std::int64_t>{ExternalDataUpdates::maximumListSize,
                                   ExternalDataUpdates::maximumSetSize(ExternalData::payments)}));
    const std::vector<ExternalDataStatus> expected{
        ExternalDataStatus::downloading(5, 10), ExternalDataStatus::downloading(10, 10),
        ExternalDataStatus::parsing(), ExternalDataStatus::finished()};
    EXPECT_EQ(statuses, expected);
    EXPECT_FALSE(statusOffMainThread);
    EXPECT_EQ(store->rows(ExternalData::payments), (QStringList{u"new1"_s, u"new2"_s}));
    EXPECT_EQ(store->lastUpdate(ExternalData::payments), now);
    EXPECT_EQ(store->lastUpdateServerDate(ExternalData::payments), listDay);
}

TEST_F(ProviderTest, OurOwnCopiesLeaveTheSetShowingAsNotUpdated)
{
    auto bundle = std::make_shared<FakeDownloader>(false);
    bundle->contents = downloader->contents;
    update(bundle, ExternalDataUpdates::Update{u"izv.txt"_s, listDay});
    EXPECT_FALSE(completion().has_value());
    EXPECT_TRUE(downloader->requested.isEmpty());
    EXPECT_EQ(store->rows(ExternalData::payments), (QStringList{u"new1"_s, u"new2"_s}));
    EXPECT_EQ(store->lastUpdate(ExternalData::payments), std::nullopt);
    EXPECT_EQ(store->lastUpdateServerDate(ExternalData::payments), listDay);
    EXPECT_EQ(provider->status()->value(), ExternalDataStatus::wasNotUpdated());
}

TEST_F(ProviderTest, AFailureAtAnyStepLeavesRowsDatesAndStatus)
{
    const platform::Error networkDown{u"QNetworkReply"_s, 3, {}};
    const platform::Error unpackError = Compression::toError(Compression::Error::damaged);
    const struct {
        const char *name;
        std::function<void(ProviderTest &)> arrange;
        QString errorDomain;
    } cases[] = {
        {"download",
         [&](ProviderTest &t) { t.downloader->errors.emplace(u"izv.txt"_s, networkDown); },
         networkDown.domain},
        {"unpacking",
         [&](ProviderTest &t) {
             t.make([&](const QString &, const QString &, ExternalDataEntityDefault &) {
                 return platform::Result<QString>(platform::Unexpected(unpackError));
             });
         },
         unpackError.domain},
        {"reader", [](ProviderTest &t) { t.downloader->contents[u"izv.txt"_s] = "good\nbad\n"; },
         SerializationError::domain()},
        {"writer", [](ProviderTest &t) { t.serialization->failWrite = true; }, u"Write"_s},
        {"commit", [](ProviderTest &t) { t.store->failCommit = true; }, u"Store"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.arrange(*this);
        update();
        const Completed error = completion();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain, c.errorDomain);
        expectSetUnchanged();
    }
}

TEST_F(ProviderTest, ACancelAtEachCheckEndsOnceWithCancelledAndChangesNothing)
{
    const auto cancelWhenAsked = [](const QString &file) {
        return [file](ProviderTest &t) {
            t.downloader->beforeAnswer = [&t, file](const QString &name) {
                if (name == file)
                    t.provider->cancel();
            };
        };
    };
    const struct {
        const char *check;
        std::function<void(ProviderTest &)> arrange;
    } cases[] = {
        {"list arrived", cancelWhenAsked(u"files.json"_s)},
        {"file arrived", cancelWhenAsked(u"izv.txt"_s)},
        {"unpacked",
         [](ProviderTest &t) {
             t.make([&t](const QString &file, const QString &, ExternalDataEntityDefault &) {
                 t.provider->cancel();
                 return platform::Result<QString>(file);
             });
         }},
        {"read",
         [](ProviderTest &t) { t.serialization->beforeRead = [&t] { t.provider->cancel(); }; }},
        {"written",
         [](ProviderTest &t) { t.serialization->beforeWrite = [&t] { t.provider->cancel(); }; }},
        {"before commit",
         [](ProviderTest &t) { t.store->beforeCommit = [&t] { t.provider->cancel(); }; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.check);
        reset();
        downloader->reportProgress = false;
        c.arrange(*this);
        update();
        const Completed error = completion();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, toError(ExternalDataEntityError::cancelled));
        expectSetUnchanged();
    }
}

TEST_F(ProviderTest, ACancelBeforeTheUpdateStartsIsForgotten)
{
    provider->cancel();
    update();
    EXPECT_FALSE(completion().has_value());
    EXPECT_EQ(store->rows(ExternalData::payments), (QStringList{u"new1"_s, u"new2"_s}));
}

TEST_F(ProviderTest, ACancelledDownloadCountsAsCancelled)
{
    downloader->errors.emplace(
        u"izv.txt"_s, platform::Error{URLDownloader::networkErrorDomain(),
                                      static_cast<int>(QNetworkReply::OperationCanceledError),
                                      {}});
    update();
    EXPECT_EQ(completion(), Completed(toError(ExternalDataEntityError::cancelled)));
    expectSetUnchanged();
}

TEST_F(ProviderTest, TheListDecidesWhetherAndWhatToFetch)
{
    const platform::Error listMissing{u"Fake"_s, 404, {}};
    const struct {
        const char *name;
        std::optional<QByteArray> list;
        Completed expected;
    } cases[] = {
        {"list fails", std::nullopt, listMissing},
        {"kind missing",
         QByteArray(R"({"ibanFormats": {"fileName": "i.json", "lastUpdate": "2024-01-10"}})"),
         ExternalDataUpdates::Error{ExternalDataUpdates::Error::Code::invalidJSON, {}}.toError()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        if (c.list)
            downloader->contents[u"files.json"_s] = *c.list;
        else
            downloader->contents.erase(u"files.json"_s);
        update();
        EXPECT_EQ(completion(), c.expected);
        EXPECT_EQ(downloader->requested.size(), 1);
        EXPECT_TRUE(statuses.empty());
        expectSetUnchanged();
    }
}

TEST_F(ProviderTest, AnEntryNameThatLeavesTheFolderIsRefused)
{
    update({}, ExternalDataUpdates::Update{u"../izv.txt"_s, listDay});
    EXPECT_EQ(completion(), Completed(ExternalDataUpdates::Error{
                                ExternalDataUpdates::Error::Code::invalidJSON,
                                {}}.toError()));
    EXPECT_TRUE(downloader->requested.isEmpty());
    expectSetUnchanged();
}

TEST_F(ProviderTest, UnpackingWorksInAFolderThatGoesAfterReading)
{
    QString workFolder;
    make([&workFolder](const QString &file, const QString &folder, ExternalDataEntityDefault &p) {
        workFolder = folder;
        p.setStatus(ExternalDataStatus::unzipping(0.5));
        const QString unpacked = folder + u"/unpacked"_s;
        QFile::copy(file, unpacked);
        return platform::Result<QString>(unpacked);
    });
    update();
    EXPECT_FALSE(completion().has_value());
    EXPECT_FALSE(workFolder.isEmpty());
    EXPECT_FALSE(QFile::exists(workFolder));
    EXPECT_EQ(store->rows(ExternalData::payments), (QStringList{u"new1"_s, u"new2"_s}));
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses[statuses.size() - 3], ExternalDataStatus::unzipping(0.5));
}

TEST_F(ProviderTest, UpdatesFromTheServerThroughTheNetworkThread)
{
    test::TestServer server;
    server.setResponse(u"/qz2/master/files.json"_s, {200, list, true, -1});
    server.setResponse(u"/qz2/master/izv.txt"_s, {200, "net1\nnet2\n", true, -1});
    auto network = std::make_shared<URLDownloader>();
    provider = std::make_unique<ExternalDataEntityDefault>(ExternalData::payments, network, store,
                                                           std::make_unique<LineSerialization>(),
                                                           server.address(u"/qz2/master/"_s));
    provider->status()->afterChange()->add([this](const ValueChange<ExternalDataStatus> &change) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            statusOffMainThread = true;
        statuses.push_back(change.newValue);
    });
    update();
    EXPECT_FALSE(completion().has_value());
    EXPECT_EQ(store->rows(ExternalData::payments), (QStringList{u"net1"_s, u"net2"_s}));
    EXPECT_EQ(store->lastUpdate(ExternalData::payments), now);
    EXPECT_EQ(store->lastUpdateServerDate(ExternalData::payments), listDay);
    EXPECT_FALSE(statusOffMainThread);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), ExternalDataStatus::downloading(10, 10));
    EXPECT_EQ(statuses.back(), ExternalDataStatus::finished());
}

/// A set that wants its file whatever the dates say.
class AlwaysOutOfDate final : public ExternalDataEntityDefault {
public:
    using ExternalDataEntityDefault::ExternalDataEntityDefault;
    bool needsUpdate(const ExternalDataUpdates::Update &) const override { return true; }
};

TEST_F(ProviderTest, TheOutOfDateQuestionGoesToTheSetsOwnAnswer)
{
    store->setLastUpdateServerDate(ExternalData::payments, listDay);
    provider = std::make_unique<AlwaysOutOfDate>(ExternalData::payments, downloader, store,
                                                 std::make_unique<LineSerialization>(), base);
    update();
    EXPECT_FALSE(completion().has_value());
    EXPECT_EQ(store->rows(ExternalData::payments), (QStringList{u"new1"_s, u"new2"_s}));
}

struct Row {
    QString text;
};

struct RowReader {
    using Model = Row;
    platform::Result<std::vector<Row>> read(const QString &path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return platform::Unexpected(platform::Error{u"Read"_s, 1, {}});
        std::vector<Row> rows;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                rows.push_back({QString::fromUtf8(line).toUpper()});
        return rows;
    }
};

struct RowWriter {
    using Model = Row;
    platform::Result<void> write(const std::vector<Row> &rows,
                                 ExternalDataTransaction &transaction) const
    {
        for (const Row &row : rows)
            static_cast<test::FakeTransaction &>(transaction).rows.append(row.text);
        return {};
    }
};

TEST_F(ProviderTest, AReaderAndAWriterOfOneRecordTypeMakeASet)
{
    provider = std::make_unique<ExternalDataEntityDefault>(
        ExternalData::payments, downloader, store,
        std::make_unique<ExternalDataSerialization<RowWriter, RowReader>>(), base);
    update();
    EXPECT_FALSE(completion().has_value());
    EXPECT_EQ(store->rows(ExternalData::payments), (QStringList{u"NEW1"_s, u"NEW2"_s}));
}

TEST_F(ProviderTest, AFileWithoutRecordsKeepsTheSetUnlessTheListSaysItIsEmpty)
{
    const auto makeWithRealReader = [this] {
        provider = std::make_unique<ExternalDataEntityDefault>(
            ExternalData::payments, downloader, store,
            std::make_unique<ExternalDataSerialization<RowWriter, RowReader>>(), base);
    };
    for (const QByteArray &contents : {QByteArray(), QByteArray("\n\n")}) {
        reset();
        downloader->contents[u"izv.txt"_s] = contents;
        makeWithRealReader();
        update();
        const Completed error = completion();
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(SerializationError::fromError(*error).has_value());
        expectSetUnchanged();
    }

    reset();
    downloader->contents[u"izv.txt"_s] = {};
    makeWithRealReader();
    ExternalDataUpdates::Update emptied{u"izv.txt"_s, listDay, true};
    update({}, emptied);
    EXPECT_FALSE(completion().has_value());
    EXPECT_TRUE(store->rows(ExternalData::payments).isEmpty());
    EXPECT_EQ(store->lastUpdateServerDate(ExternalData::payments), listDay);
}

} // namespace
} // namespace tarnwick
