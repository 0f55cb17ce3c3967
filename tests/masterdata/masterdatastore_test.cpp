/*
 * Runs the master data store on real database files in temporary folders: how it is opened or made
 * anew, how it keeps the dates of each kind, and how it replaces the rows of a set. Replacements
 * start either directly with `replaceRows` or through the generic provider's `update`. Both report
 * through a callback, so the tests collect the result in a `Recorder`, wait for it, and then look
 * at what is stored through the view context. The rule behind most cases is that a replacement
 * that fails or is cancelled leaves the old rows as they were.
 */
#include <support/masterdata/fakes.h>
#include <support/platform/recorder.h>

#include <masterdata/externaldataentitydefault.h>
#include <masterdata/externaldatahelper.h>
#include <masterdata/masterdatastore.h>
#include <masterdata/setfilereading.h>
#include <platform/clock.h>
#include <platform/store/storemodel.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <future>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::Recorder;
using test::waitFor;

// Returns null after recording a failed expectation, since a function with a return value cannot
// use `ASSERT_TRUE`. The caller has to check the pointer where it wants to stop.
std::shared_ptr<MasterDataStore> openIn(const QString &folder)
{
    auto store = MasterDataStore::open(folder);
    EXPECT_TRUE(store.has_value());
    return store ? *store : nullptr;
}

// Reads the kinds that have a dates record, in ascending order so that the result can be compared
// with a fixed list. A failed fetch looks the same as a store without records.
QList<int> storedDatesTypes(MasterDataStore &store)
{
    platform::FetchRequest request;
    request.entityName = u"Dates"_s;
    request.sortDescriptors = {
        {u"rawType"_s, true, platform::SortDescriptor::Comparison::CodePoint}};
    const auto values = store.viewContext().fetchValues(request, u"rawType"_s);
    QList<int> types;
    for (const QVariant &value : values.value_or(QVariantList()))
        types.append(value.toInt());
    return types;
}

// A failed count gives -1, which no expected count equals, so it cannot pass for an empty entity.
qsizetype rowCount(MasterDataStore &store, const QString &entity)
{
    platform::FetchRequest request;
    request.entityName = entity;
    return store.viewContext().count(request).value_or(-1);
}

// The `ASSERT_TRUE` leaves this function, not the calling test. The content reaches the disk when
// `file` goes out of scope and closes.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(MasterDataStore, AFreshStoreMakesEachKindsRecordOnItsFirstRead)
{
    QTemporaryDir folder;
    auto store = openIn(folder.path());
    ASSERT_TRUE(store);
    EXPECT_TRUE(QFile::exists(folder.filePath(u"BankMasterData.sqlite"_s)));
    // This has to come before the loop, because reading a date is what creates the record.
    EXPECT_TRUE(storedDatesTypes(*store).isEmpty());
    for (const ExternalData kind : allExternalData) {
        EXPECT_EQ(store->lastUpdate(kind), std::nullopt);
        EXPECT_EQ(store->lastUpdateServerDate(kind), std::nullopt);
    }
    // Each kind was asked for two dates but has one record, so the second read found the record
    // made by the first.
    EXPECT_EQ(storedDatesTypes(*store), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(MasterDataStore, KeepsEachKindsDatesApartAcrossOpenings)
{
    QTemporaryDir folder;
    const QDateTime postal(QDate(2024, 2, 1), QTime(9, 0));
    const QDateTime payments(QDate(2024, 3, 1), QTime(0, 0));
    {
        // The store goes at the end of this block, so the values checked below come from the file
        // and not from objects still in memory.
        auto store = openIn(folder.path());
        // Two kinds get one date each, and not the same one. A mix-up between kinds or between the
        // two dates would show in the four reads after the reopening.
        store->setLastUpdate(ExternalData::postalCodes, postal);
        store->setLastUpdateServerDate(ExternalData::payments, payments);
    }
    auto store = openIn(folder.path());
    EXPECT_EQ(store->lastUpdate(ExternalData::postalCodes), postal);
    EXPECT_EQ(store->lastUpdate(ExternalData::payments), std::nullopt);
    EXPECT_EQ(store->lastUpdateServerDate(ExternalData::payments), payments);
    EXPECT_EQ(store->lastUpdateServerDate(ExternalData::postalCodes), std::nullopt);
    // Storing no date clears an earlier one.
    store->setLastUpdate(ExternalData::postalCodes, std::nullopt);
    EXPECT_EQ(store->lastUpdate(ExternalData::postalCodes), std::nullopt);
}

TEST(MasterDataStore, ACorruptStoreGoesWithItsCompanionsAndIsMadeAnew)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"BankMasterData.sqlite"_s);
    const QByteArray garbage(8192, 'g');
    // SQLite knows its files by a fixed header at the start, which this text does not have.
    writeFile(path, "this is not a database" + garbage);
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s, u"-journal"_s})
        writeFile(path + suffix, garbage);

    auto store = openIn(folder.path());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->lastUpdateServerDate(ExternalData::bankMasterData), std::nullopt);
    EXPECT_FALSE(QFile::exists(path + u"-journal"_s));
    // The new store may make a -wal and a -shm file of its own, so their presence proves nothing.
    // What must be gone is the old content; a companion that cannot be opened passes as absent.
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s}) {
        QFile companion(path + suffix);
        if (companion.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(companion.readAll().startsWith(garbage.left(64))) << suffix.toStdString();
        }
    }
}

TEST(MasterDataStore, AStoreOfAnotherModelVersionIsMadeAnewNotMigrated)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"BankMasterData.sqlite"_s);
    {
        // Makes a sound database under the same file name and model name but with version "0", so
        // the version is what sets it apart, not damage. Its Dates entity has nothing but
        // `rawType`.
        platform::ModelBuilder builder(u"BankMasterData"_s, u"0"_s);
        builder.entity(u"Dates"_s).attribute(u"rawType"_s, platform::AttributeType::Int32, 0);
        auto older = builder.build();
        ASSERT_TRUE(older.has_value());
        auto store =
            platform::PersistentStore::open(path, *older, platform::PersistentStore::Kind::Shared);
        ASSERT_TRUE(store.has_value());
    }
    auto store = openIn(folder.path());
    ASSERT_TRUE(store);
    // The older entity had no place for a date, so this works only on the new model. Writing makes
    // the record of the one kind it is for, here 7.
    store->setLastUpdate(ExternalData::holidays, QDateTime(QDate(2024, 1, 1), QTime(1, 0)));
    EXPECT_EQ(storedDatesTypes(*store), QList<int>{7});
}

TEST(MasterDataStore, AStoreThatCannotBeMadeIsReportedAsUnavailable)
{
    // A plain file stands where the folder should be, so no database can be created below it.
    QTemporaryDir folder;
    const QString notAFolder = folder.filePath(u"file"_s);
    writeFile(notAFolder, "x");
    ExternalDataHelper helper(std::make_shared<test::FakeDownloader>(true), masterDataBaseAddress(),
                              ExternalDataHelper::storeOpener(notAFolder),
                              [](ExternalData, std::shared_ptr<Downloader>,
                                 std::shared_ptr<ExternalDataStore>,
                                 const QUrl &) { return std::unique_ptr<ExternalDataEntity>(); });
    std::optional<platform::Error> failure;
    // The result is checked right after the call without waiting, so this relies on
    // `loadContainer` calling back before it returns.
    helper.loadContainer([&failure](std::optional<platform::Error> error) { failure = error; });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->domain, ExternalDataHelper::errorDomain());
    EXPECT_EQ(failure->code, static_cast<int>(ExternalDataHelper::Error::storeUnavailable));
}

TEST(MasterDataStore, ProvidersOverAFreshStoreStartAsNotUpdated)
{
    QTemporaryDir folder;
    ExternalDataHelper helper(std::make_shared<test::FakeDownloader>(true), masterDataBaseAddress(),
                              ExternalDataHelper::storeOpener(folder.path()),
                              [](ExternalData kind, std::shared_ptr<Downloader> downloader,
                                 std::shared_ptr<ExternalDataStore> store, const QUrl &base) {
                                  return std::make_unique<ExternalDataEntityDefault>(
                                      kind, std::move(downloader), std::move(store),
                                      std::make_unique<test::LineSerialization>(), base);
                              });
    helper.loadContainer([](std::optional<platform::Error> error) { EXPECT_FALSE(error); });
    ASSERT_TRUE(helper.masterDataStore());
    for (const ExternalData kind : allExternalData) {
        EXPECT_EQ(helper.entity(kind).status()->value(), ExternalDataStatus::wasNotUpdated());
        EXPECT_EQ(helper.entity(kind).lastUpdateServerDate(), std::nullopt);
    }
    // Loading the providers and asking them for their state has left a dates record for each kind,
    // as direct reads do.
    EXPECT_EQ(storedDatesTypes(*helper.masterDataStore()), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

/// Writes one IBAN format per line "country format"; a line "fail" fails the writing.
class IBANFormatLines final : public ExternalDataSetSerialization {
public:
    platform::Result<ExternalDataStore::RowWriting> read(const QString &path,
                                                         EmptyFile) const override
    {
        // The file is read here in full and the rows are written later by the returned function,
        // so an unreadable file fails before any transaction is involved.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return platform::Unexpected(platform::Error{u"Read"_s, 1, {}});
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // The lines are captured by value because the function runs after `read` has returned.
        return ExternalDataStore::RowWriting([lines](ExternalDataTransaction &transaction) {
            // The cast holds only for transactions of `MasterDataStore`; another store would need
            // another serialization.
            auto &context = static_cast<MasterDataTransaction &>(transaction).context();
            for (const QString &line : lines) {
                // Lines before this one have already been inserted when the writing fails, which
                // lets a test check that they are undone.
                if (line == u"fail"_s)
                    return platform::Result<void>(
                        platform::Unexpected(platform::Error{u"Write"_s, 1, {}}));
                // The first space divides the line: "CH CH2!n5!n12!c" gives the country "CH" and
                // the format "CH2!n5!n12!c".
                platform::ManagedObject *format = context.insertObject(u"IBANFormat"_s);
                format->setValue(u"countryCode"_s, line.section(u' ', 0, 0));
                format->setValue(u"format"_s, line.section(u' ', 1));
            }
            return platform::Result<void>();
        });
    }
};

/// The generic update over the real store: rows written in a background context, the dates read
/// and written on whichever thread asks.
class StoredUpdate : public ::testing::Test {
public:
    // The clock is pinned so that the stored update time can be compared exactly. It stands a day
    // after `day`, the date the server gives for the file, so the two dates cannot be confused.
    void SetUp() override
    {
        platform::Clock::pinNow(QDateTime(QDate(2024, 1, 11), QTime(8, 0)));
        store = openIn(folder.path());
        downloader->contents = {{u"iban.txt"_s, "CH CH2!n5!n12!c\nLI LI2!n5!n12!c\n"}};
        provider = std::make_unique<ExternalDataEntityDefault>(
            ExternalData::ibanFormats, downloader, store, std::make_unique<IBANFormatLines>(),
            masterDataBaseAddress());
    }
    // The pinned time is shared by the whole process and would otherwise carry over into later
    // tests.
    void TearDown() override { platform::Clock::pinNow(std::nullopt); }

    // Updates from "iban.txt" as the downloader holds it at that moment and waits for the
    // completion. Tests change the file's content between runs; no error means that the rows were
    // replaced.
    std::optional<platform::Error> run()
    {
        Recorder<std::optional<platform::Error>> completions;
        provider->update(
            {}, ExternalDataUpdates::Update{u"iban.txt"_s, day},
            [&completions](std::optional<platform::Error> error) { completions.record(error); });
        EXPECT_TRUE(waitFor(completions, 1));
        return completions.values().front();
    }

    const QDateTime day = QDateTime(QDate(2024, 1, 10), QTime(0, 0));
    // Declared before the store and the provider and thus destroyed after them, so the database is
    // let go before its folder is removed.
    QTemporaryDir folder;
    std::shared_ptr<MasterDataStore> store;
    std::shared_ptr<test::FakeDownloader> downloader = std::make_shared<test::FakeDownloader>(true);
    std::unique_ptr<ExternalDataEntityDefault> provider;
};

TEST_F(StoredUpdate, ReplacesTheSetsRowsOnlyAndKeepsItsDates)
{
    // Seeds one row in the set to be replaced and one in another entity. Afterwards two formats
    // must remain, not three, and the configuration row must still be there.
    store->viewContext().insertObject(u"ConfigurationEntity"_s)->setValue(u"name"_s, u"keep"_s);
    store->viewContext().insertObject(u"IBANFormat"_s)->setValue(u"countryCode"_s, u"XX"_s);
    ASSERT_TRUE(store->viewContext().save().has_value());

    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(rowCount(*store, u"IBANFormat"_s), 2);
    EXPECT_EQ(provider->storedCount(), 2);
    EXPECT_EQ(rowCount(*store, u"ConfigurationEntity"_s), 1);
    EXPECT_EQ(store->lastUpdateServerDate(ExternalData::ibanFormats), day);
    EXPECT_EQ(store->lastUpdate(ExternalData::ibanFormats), platform::Clock::now());
}

TEST_F(StoredUpdate, AFailedWriteOrCommitKeepsTheOldRows)
{
    store->viewContext().insertObject(u"IBANFormat"_s)->setValue(u"countryCode"_s, u"XX"_s);
    ASSERT_TRUE(store->viewContext().save().has_value());

    // "CH" is inserted before the second line fails, so a count of 1 means that this row was
    // undone and "XX" kept.
    downloader->contents[u"iban.txt"_s] = "CH CH2!n5!n12!c\nfail\n";
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(rowCount(*store, u"IBANFormat"_s), 1);

    downloader->contents[u"iban.txt"_s] = "CH CH2!n5!n12!c\n";
    // Now the writing itself succeeds and the failure comes at the commit. The row above had to be
    // saved first, or its own commit would have met the failure.
    store->persistentStore()->failNextCommit(13);
    const auto failed = run();
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->domain, MasterDataStore::storeErrorDomain());
    EXPECT_EQ(rowCount(*store, u"IBANFormat"_s), 1);
    // Neither failed run may leave a date, as the set would then look up to date while holding the
    // old rows.
    EXPECT_EQ(store->lastUpdateServerDate(ExternalData::ibanFormats), std::nullopt);
    EXPECT_EQ(store->lastUpdate(ExternalData::ibanFormats), std::nullopt);
}

TEST_F(StoredUpdate, ACancelBeforeTheCommitKeepsTheOldRows)
{
    store->viewContext().insertObject(u"IBANFormat"_s)->setValue(u"countryCode"_s, u"XX"_s);
    ASSERT_TRUE(store->viewContext().save().has_value());
    Recorder<platform::Result<void>> replaced;
    // Calls the store directly so that the cancel check can answer true from the start. The
    // writing reports success, so the cancel alone is what keeps the new row out.
    store->replaceRows(
        ExternalData::ibanFormats,
        [](ExternalDataTransaction &transaction) {
            static_cast<MasterDataTransaction &>(transaction)
                .context()
                .insertObject(u"IBANFormat"_s);
            return platform::Result<void>();
        },
        [] { return true; },
        [&replaced](platform::Result<void> result) { replaced.record(result); });
    ASSERT_TRUE(waitFor(replaced, 1));
    ASSERT_FALSE(replaced.values().front().has_value());
    EXPECT_EQ(replaced.values().front().error(), toError(ExternalDataEntityError::cancelled));
    EXPECT_EQ(rowCount(*store, u"IBANFormat"_s), 1);
}

// The replacements share one connection between them; one that failed must leave nothing
// behind for the next, and each must start from what the view context saved in between.
TEST_F(StoredUpdate, AReplacementAfterFailedOnesStartsFromWhatIsStored)
{
    // First a replacement that succeeds, storing "CH" and "LI". The view context then adds "XX",
    // which makes the three rows that the later failures must leave in place.
    Recorder<bool> replaced;
    store->replaceRows(
        ExternalData::ibanFormats,
        [](ExternalDataTransaction &transaction) {
            auto &context = static_cast<MasterDataTransaction &>(transaction).context();
            for (const QString &code : {u"CH"_s, u"LI"_s})
                context.insertObject(u"IBANFormat"_s)->setValue(u"countryCode"_s, code);
            return platform::Result<void>();
        },
        [] { return false; },
        [&replaced](platform::Result<void> result) { replaced.record(result.has_value()); });
    ASSERT_TRUE(waitFor(replaced, 1));
    ASSERT_TRUE(replaced.values().front());
    store->viewContext().insertObject(u"IBANFormat"_s)->setValue(u"countryCode"_s, u"XX"_s);
    ASSERT_TRUE(store->viewContext().save().has_value());
    ASSERT_EQ(rowCount(*store, u"IBANFormat"_s), 3);

    // Two failures in a row, one while writing and one at the commit. Both had inserted "AT" by
    // then.
    downloader->contents[u"iban.txt"_s] = "AT AT2!n5!n11!n\nfail\n";
    ASSERT_TRUE(run().has_value());
    downloader->contents[u"iban.txt"_s] = "AT AT2!n5!n11!n\n";
    store->persistentStore()->failNextCommit(13);
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(rowCount(*store, u"IBANFormat"_s), 3);

    // The file still holds the single "AT" line. A row left over from the failed runs, or one of
    // the three old rows missed by the replacement, would show up in the list of codes.
    EXPECT_EQ(run(), std::nullopt);
    platform::FetchRequest request;
    request.entityName = u"IBANFormat"_s;
    const auto codes = store->viewContext().fetchValues(request, u"countryCode"_s);
    EXPECT_EQ(codes.value_or(QVariantList()), QVariantList{u"AT"_s});
}

TEST_F(StoredUpdate, AFileThatGivesACountryTwiceReplacesNothing)
{
    store->viewContext().insertObject(u"IBANFormat"_s)->setValue(u"countryCode"_s, u"XX"_s);
    ASSERT_TRUE(store->viewContext().save().has_value());
    // The two "CH" lines have another country between them and differ in format, so the country
    // code alone makes them a repeat. The whole file is refused, not just the second line.
    downloader->contents[u"iban.txt"_s] = "CH CH2!n5!n12!c\nAT AT2!n5!n11!n\nCH CH9!n\n";
    const auto refused = run();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, SetFileReading::formatError());
    EXPECT_EQ(rowCount(*store, u"IBANFormat"_s), 1);
}

/// Replaces the banks by one row for each clearing number and branch given; whether it took.
bool replaceBanks(MasterDataStore &store, const QList<std::pair<int, int>> &banks)
{
    // The result is false when the store refuses the set, and also, after a failed expectation,
    // when no result arrives in time.
    Recorder<bool> replaced;
    store.replaceRows(
        ExternalData::bankMasterData,
        [banks](ExternalDataTransaction &transaction) -> platform::Result<void> {
            // The setters below address columns by their position in this list: 0 is the clearing
            // number, 1 the branch and 2 the name.
            auto rows = static_cast<MasterDataTransaction &>(transaction)
                            .rows({u"bcNo"_s, u"branchID"_s, u"bank"_s});
            if (!rows)
                return platform::Unexpected(rows.error());
            for (const auto &[number, branch] : banks) {
                (*rows)->setInt(0, number);
                (*rows)->setInt(1, branch);
                (*rows)->setText(2, u"Bank %1"_s.arg(number));
                // The first row that cannot be inserted ends the writing, and its error becomes
                // the result of the replacement.
                if (const auto inserted = (*rows)->insertRow(); !inserted)
                    return platform::Unexpected(MasterDataStore::toError(inserted.error()));
            }
            return {};
        },
        [] { return false; },
        [&replaced](platform::Result<void> result) { replaced.record(result.has_value()); });
    EXPECT_TRUE(waitFor(replaced, 1));
    return !replaced.values().empty() && replaced.values().front();
}

TEST(MasterDataStore, ASetThatRepeatsARecordOrGrowsPastItsBoundReplacesNothing)
{
    QTemporaryDir folder;
    const auto store = openIn(folder.path());
    QList<std::pair<int, int>> banks;
    for (int number = 1; number <= 200; ++number)
        banks.append({number, 0});
    // These 200 rows are what the sizes of the later sets are measured against.
    ASSERT_TRUE(replaceBanks(*store, banks));

    // Spreads a running number over both parts of the key so that no pair repeats: 9 gives (1, 9),
    // 10 gives (2, 0) and 801 gives (81, 1).
    const auto distinct = [](int count) {
        QList<std::pair<int, int>> many;
        for (int number = 1; number <= count; ++number)
            many.append({number / 10 + 1, number % 10});
        return many;
    };
    // The order matters: the refused sets come first and leave 200 rows, so the bound stays at 4 *
    // 200 = 800 until the last case, which is taken and changes the count. 801 rows are too many
    // and 800 are not. The first case has as many rows as are stored, so its refusal can come only
    // from the repetition; the second repeats (7, 0).
    const struct {
        const char *name;
        QList<std::pair<int, int>> banks;
        bool taken;
    } cases[] = {
        {"one bank over and over", QList<std::pair<int, int>>(200, {1, 0}), false},
        {"one bank twice among the others", banks + QList<std::pair<int, int>>{{7, 0}}, false},
        {"more than four times as many", distinct(4 * 200 + 1), false},
        {"four times as many", distinct(4 * 200), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replaceBanks(*store, c.banks), c.taken);
        // A refused set must leave the 200 first rows, not a part of the new ones.
        EXPECT_EQ(rowCount(*store, u"BankRecord"_s), c.taken ? c.banks.size() : 200);
    }
}

// The completion of a replacement may wait for the main thread, so the store must not wait for
// a running one when it goes there; the replacement still ends and its rows are stored.
TEST(MasterDataStore, GoesWithoutWaitingForARunningReplacement)
{
    QTemporaryDir folder;
    auto store = openIn(folder.path());
    ASSERT_TRUE(store);
    // `writing` tells the test that the replacement has begun, and `release` holds it there until
    // the store is gone.
    std::promise<void> writing;
    std::promise<void> release;
    // A shared future can be copied into the writing function, which a plain future cannot.
    std::shared_future<void> released = release.get_future().share();
    Recorder<bool> replaced;
    store->replaceRows(
        ExternalData::ibanFormats,
        [&writing, released](ExternalDataTransaction &transaction) {
            writing.set_value();
            released.wait();
            static_cast<MasterDataTransaction &>(transaction)
                .context()
                .insertObject(u"IBANFormat"_s)
                ->setValue(u"countryCode"_s, u"CH"_s);
            return platform::Result<void>();
        },
        [] { return false; },
        [&replaced](platform::Result<void> result) { replaced.record(result.has_value()); });
    // Without this wait the store could go before the replacement had started, and the case would
    // not be tried.
    writing.get_future().wait();
    // Drops the test's hold on the store while the writing is still blocked. If its destruction
    // waited for the replacement, this line would never return, since the release comes after it.
    store.reset();
    release.set_value();
    ASSERT_TRUE(waitFor(replaced, 1));
    EXPECT_TRUE(replaced.values().front());

    // Opens the folder again to show that the row reached the file even though the store was let
    // go in the middle of the writing.
    store = openIn(folder.path());
    ASSERT_TRUE(store);
    EXPECT_EQ(rowCount(*store, u"IBANFormat"_s), 1);
}

} // namespace
} // namespace tarnwick
