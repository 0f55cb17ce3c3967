#include <support/masterdata/fakes.h>
#include <support/platform/recorder.h>

#include <masterdata/externaldataentitydefault.h>
#include <masterdata/externaldatahelper.h>
#include <masterdata/filedownloader.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::FakeDownloader;
using test::FakeStore;
using test::LineSerialization;
using test::Recorder;
using test::waitFor;

const QUrl base(u"https://example.test/qz2/master/"_s);

/// A provider that only notes when it is cancelled.
class NotingProvider final : public ExternalDataEntity {
public:
    NotingProvider(ExternalData kind, QStringList &log)
        : m_kind(kind)
        , m_log(log)
    {}
    std::optional<QDateTime> lastUpdate() const override { return std::nullopt; }
    void setLastUpdate(const std::optional<QDateTime> &) override {}
    std::optional<QDateTime> lastUpdateServerDate() const override { return std::nullopt; }
    void setLastUpdateServerDate(const std::optional<QDateTime> &) override {}
    std::shared_ptr<StatusReference> status() const override { return m_status; }
    void cancel() override { m_log.append(listKey(m_kind)); }
    void update(std::shared_ptr<Downloader>, std::optional<ExternalDataUpdates::Update>,
                Completion completion) override
    {
        completion(std::nullopt);
    }
    bool needsUpdate(const ExternalDataUpdates::Update &) const override { return true; }

private:
    ExternalData m_kind;
    QStringList &m_log;
    std::shared_ptr<StatusReference> m_status = StatusReference::make();
};

ExternalDataHelper::ProviderMaker lineProviders()
{
    return [](ExternalData kind, std::shared_ptr<Downloader> downloader,
              std::shared_ptr<ExternalDataStore> store, const QUrl &baseAddress) {
        return std::make_unique<ExternalDataEntityDefault>(
            kind, std::move(downloader), std::move(store), std::make_unique<LineSerialization>(),
            baseAddress);
    };
}

TEST(ExternalDataHelper, AStoreThatCannotOpenIsReported)
{
    int made = 0;
    ExternalDataHelper helper(
        std::make_shared<FakeDownloader>(true), base,
        [] {
            return platform::Result<std::shared_ptr<ExternalDataStore>>(
                platform::Unexpected(platform::Error{u"Store"_s, 14, {}}));
        },
        [&made](ExternalData, std::shared_ptr<Downloader>, std::shared_ptr<ExternalDataStore>,
                const QUrl &) {
            ++made;
            return std::unique_ptr<ExternalDataEntity>();
        });
    std::optional<std::optional<platform::Error>> loaded;
    helper.loadContainer([&loaded](std::optional<platform::Error> error) { loaded = error; });
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(loaded->has_value());
    EXPECT_EQ((*loaded)->domain, ExternalDataHelper::errorDomain());
    EXPECT_EQ((*loaded)->code, static_cast<int>(ExternalDataHelper::Error::storeUnavailable));
    EXPECT_FALSE(helper.isLoaded());
    EXPECT_EQ(made, 0);
}

TEST(ExternalDataHelper, BuildsOneProviderPerKindBeforeTheCompletionAndCancelsInKindOrder)
{
    QStringList log;
    auto downloader = std::make_shared<FakeDownloader>(true);
    downloader->onCancelAll = [&log] { log.append(u"downloader"_s); };
    std::vector<ExternalData> made;
    ExternalDataHelper helper(
        downloader, base,
        [] {
            return platform::Result<std::shared_ptr<ExternalDataStore>>(
                std::make_shared<FakeStore>());
        },
        [&](ExternalData kind, std::shared_ptr<Downloader> shared,
            std::shared_ptr<ExternalDataStore>, const QUrl &address) {
            EXPECT_EQ(shared, downloader);
            EXPECT_EQ(address, base);
            made.push_back(kind);
            return std::make_unique<NotingProvider>(kind, log);
        });
    bool loaded = false;
    helper.loadContainer([&](std::optional<platform::Error> error) {
        EXPECT_FALSE(error.has_value());
        EXPECT_EQ(made.size(), allExternalData.size());
        loaded = true;
    });
    ASSERT_TRUE(loaded);
    for (const ExternalData kind : allExternalData)
        EXPECT_EQ(&helper.entity(kind), &helper.entity(kind));
    EXPECT_NE(&helper.entity(ExternalData::postalCodes), &helper.entity(ExternalData::payments));

    helper.cancelAllUpdates();
    EXPECT_EQ(log, (QStringList{u"bankMaster"_s, u"postalCodes2"_s, u"izvList"_s, u"sepaBanks"_s,
                                u"sepaCountries"_s, u"ibanFormats"_s, u"bankHolidays"_s,
                                u"appConfiguration"_s, u"downloader"_s}));
}

/// A helper over a fake store whose providers read one row per line.
struct BundledFill {
    BundledFill()
        : helper(
              std::make_shared<FakeDownloader>(true), base,
              [this] { return platform::Result<std::shared_ptr<ExternalDataStore>>(store); },
              lineProviders())
    {
        helper.loadContainer([](std::optional<platform::Error>) {});
    }

    ExternalDataUpdates list()
    {
        std::optional<platform::Result<ExternalDataUpdates>> read;
        ExternalDataUpdates::fetch(
            {allExternalData.begin(), allExternalData.end()}, *copies, base,
            [&read](platform::Result<ExternalDataUpdates> result) { read = result; });
        EXPECT_TRUE(read.has_value() && read->has_value());
        return read->value();
    }

    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    std::shared_ptr<FileDownloader> copies =
        std::make_shared<FileDownloader>(u"CachedExternalData"_s, u":/masterdata-tests"_s);
    ExternalDataHelper helper;
};

TEST(ExternalDataHelper, FillsEverySetFromOurCopiesAndLeavesCurrentOnesAlone)
{
    BundledFill fill;
    const QDateTime postalDay(QDate(2024, 2, 15), QTime(0, 0));
    fill.store->setRows(ExternalData::postalCodes, {u"kept"_s});
    fill.store->setLastUpdateServerDate(ExternalData::postalCodes, postalDay);
    const ExternalDataUpdates list = fill.list();

    QObject owner;
    Recorder<platform::Error> errors;
    Recorder<int> loaded;
    fill.helper.applyBundledUpdates(
        list, fill.copies, &owner,
        [&errors](const platform::Error &error) { errors.record(error); },
        [&loaded] { loaded.record(1); });
    ASSERT_TRUE(waitFor(loaded, 1));
    EXPECT_EQ(errors.size(), 0u);
    EXPECT_EQ(fill.store->rows(ExternalData::postalCodes), QStringList{u"kept"_s});
    EXPECT_EQ(fill.store->rows(ExternalData::bankMasterData), QStringList{u"bank-row"_s});
    EXPECT_EQ(fill.store->rows(ExternalData::configuration), QStringList{u"config-row"_s});
    for (const ExternalData kind : allExternalData) {
        SCOPED_TRACE(listKey(kind).toStdString());
        EXPECT_EQ(fill.store->lastUpdateServerDate(kind), list.map.at(kind).date);
        EXPECT_EQ(fill.store->lastUpdate(kind), std::nullopt);
    }
}

TEST(ExternalDataHelper, AFillShowsEachFailureAndStillEnds)
{
    BundledFill fill;
    ExternalDataUpdates list = fill.list();
    list.map[ExternalData::sepaBanks].file = u"missing.csv"_s;

    QObject owner;
    Recorder<platform::Error> errors;
    Recorder<int> loaded;
    fill.helper.applyBundledUpdates(
        list, fill.copies, &owner,
        [&errors](const platform::Error &error) { errors.record(error); },
        [&loaded] { loaded.record(1); });
    ASSERT_TRUE(waitFor(loaded, 1));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.values().front().domain, FileDownloader::errorDomain());
    EXPECT_EQ(fill.store->lastUpdateServerDate(ExternalData::sepaBanks), std::nullopt);
}

TEST(ExternalDataHelper, AFillWhoseOwnerWentAwayReportsNothing)
{
    Recorder<int> loaded;
    BundledFill fill;
    auto owner = std::make_unique<QObject>();
    fill.helper.applyBundledUpdates(
        fill.list(), fill.copies, owner.get(), [](const platform::Error &) {},
        [&loaded] { loaded.record(1); });
    owner.reset();
    fill.store->join();
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded.size(), 0u);
    EXPECT_EQ(fill.store->rows(ExternalData::holidays), QStringList{u"holidays-row"_s});
}

} // namespace
} // namespace tarnwick
