/*
 * Runs whole master data sets through reading and storing: a test writes file text to a temporary
 * folder, a file serializer turns it into records, a store serializer writes these into a store,
 * and the rows are fetched back and compared. The first fixture opens its own store for each test,
 * so rows seen in a test come from that test's own calls. Replacement is checked by storing a set
 * twice in a row, or by cancelling or refusing the second write and counting what is left. The
 * second fixture needs no real store: it unpacks small archives made on the spot and records the
 * progress reported meanwhile.
 */
#include <support/masterdata/fakes.h>
#include <support/masterdata/setfiles.h>

#include <masterdata/bankholidays.h>
#include <masterdata/bankmasterdata.h>
#include <masterdata/compression.h>
#include <masterdata/configurationsupdater.h>
#include <masterdata/masterdataproviders.h>
#include <masterdata/postalcodes.h>
#include <masterdata/sepacountries.h>
#include <platform/store/predicate.h>
#include <support/testenvironment.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <zip.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::fetchAll;
using test::formatError;
using test::rowCount;
using test::serializationError;
using test::SetFiles;
using test::storeSet;

// Gives each test an empty folder and a store opened in it. Members are destroyed in reverse
// order, so the fixture lets go of its store before the temporary folder is deleted.
class SetStoring : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The result is checked before it is dereferenced. A fatal failure in SetUp keeps the test
        // body from running, so the tests may use the store without asking whether it is there.
        auto opened = MasterDataStore::open(folder.path());
        ASSERT_TRUE(opened.has_value());
        store = *opened;
    }

    QTemporaryDir folder;
    std::shared_ptr<MasterDataStore> store;
    SetFiles files;
};

// A line starting with 1 is a main line, one starting with 2 a secondary line that takes its
// postal code from the main line of the same id. Id A has the main codes 8000 and then 8001, so
// its secondary line is stored with 8001 as well, not with its own 8002. Id B has no main line, so
// its line is left out: four lines give three rows.
TEST_F(SetStoring, PostalCodesTakeTheLastMainCodeOfTheirIdAndLeaveOrphansOut)
{
    const auto stored = storeSet<PostalCodesSerializer, PostalCodesFileSerializer>(
        *store, ExternalData::postalCodes,
        files.write(u"plz.txt"_s, "1\tA\t8000\tZ\tZurich\t1\tCH\n"
                                  "2\tA\t8002\tZ2\tZurich 2\t1\n"
                                  "1\tA\t8001\tZ\tZurich\t2\tCH\n"
                                  "2\tB\t9999\tOrphan\tOrphan\t1\tCH\n"));
    ASSERT_TRUE(stored.has_value());
    const auto rows = fetchAll(*store, u"PostalCode"_s, u"rawLanguage"_s);
    ASSERT_EQ(rows.size(), 3);
    // The code is checked on every row, the first main line included: it too is stored with the
    // later 8001 instead of the 8000 it was read with.
    for (platform::ManagedObject *row : rows) {
        EXPECT_EQ(row->value(u"id"_s).toString(), u"A"_s);
        EXPECT_EQ(row->value(u"code"_s).toString(), u"8001"_s);
    }
    // The rows are told apart by their short name instead of their position, because both the
    // first main line and the secondary one have language 1, and the sort by language leaves their
    // order open.
    const QString secondary = u"Z2"_s;
    for (platform::ManagedObject *row : rows) {
        const bool isSecondary = row->value(u"townShortName"_s).toString() == secondary;
        EXPECT_EQ(row->value(u"isMain"_s).toBool(), !isSecondary);
        // The secondary line ends after its sixth field. Its country stays null and is not filled
        // in from the main line, which has CH.
        if (isSecondary) {
            EXPECT_TRUE(row->value(u"countryCode"_s).isNull());
        }
    }

    // Without any main line nothing is written, and the old rows go all the same.
    ASSERT_TRUE((storeSet<PostalCodesSerializer, PostalCodesFileSerializer>(
                     *store, ExternalData::postalCodes,
                     files.write(u"plz2.txt"_s, "2\tA\t8002\tZ2\tZurich 2\t1\n")))
                    .has_value());
    EXPECT_EQ(rowCount(*store, u"PostalCode"_s), 0);
}

TEST_F(SetStoring, HolidaysJoinTheirClearingNumbersAndTrimTheirDay)
{
    // In the raw string, \n is an escape for the JSON parser, so the date arrives with a blank in
    // front and a real line break behind, and both have to go. The second entry lacks the clearing
    // numbers and gives its flag as text instead of a boolean.
    ASSERT_TRUE((storeSet<BankHolidaysCoreDataSerializer, BankHolidaysFileSerializer>(
                     *store, ExternalData::holidays, files.write(u"h.json"_s, R"([
                        {"holiday": "new_year", "date": " 2026-01-01\n", "domestic": true,
                         "iid": ["0700", "9000"]},
                        {"holiday": "berchtolds_day", "date": "2026-01-02", "domestic": "true"}
                     ])")))
                    .has_value());
    const auto rows = fetchAll(*store, u"Holiday"_s, u"dateString"_s);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->value(u"dateString"_s).toString(), u"2026-01-01"_s);
    EXPECT_EQ(rows[0]->value(u"iids"_s).toString(), u"0700|9000"_s);
    EXPECT_TRUE(rows[0]->value(u"isDomestic"_s).toBool());
    EXPECT_FALSE(rows[0]->value(u"isInternational"_s).toBool());
    // A missing list gives an empty text. The comparison holds for a null string too, since Qt
    // treats null and empty strings as equal.
    EXPECT_EQ(rows[1]->value(u"iids"_s).toString(), QString());
    // The text "true" does not count as the boolean true, so the flag is off.
    EXPECT_FALSE(rows[1]->value(u"isDomestic"_s).toBool());
}

// The server date alone does not decide. With the date already noted as the last update, an update
// is still needed while the store has no holidays; once one is stored, the same date is up to date
// and a date one day later is not.
TEST_F(SetStoring, HolidaysAreOutOfDateWhileNoneIsStored)
{
    auto provider =
        MasterDataProviders::make(ExternalData::holidays, nullptr, store, masterDataBaseAddress());
    // The factory picks the class by the kind of data; the rule about the empty store is expected
    // of this class.
    ASSERT_TRUE(dynamic_cast<BankHolidays *>(provider.get()));
    const QDateTime day(QDate(2025, 12, 1), QTime(0, 0));
    const ExternalDataUpdates::Update entry{u"bank_holidays.json"_s, day};
    EXPECT_TRUE(provider->needsUpdate(entry));
    provider->setLastUpdateServerDate(day);
    EXPECT_TRUE(provider->needsUpdate(entry));
    ASSERT_TRUE((storeSet<BankHolidaysCoreDataSerializer, BankHolidaysFileSerializer>(
                     *store, ExternalData::holidays,
                     files.write(u"h.json"_s, R"([{"holiday": "x", "date": "2026-01-01"}])")))
                    .has_value());
    EXPECT_FALSE(provider->needsUpdate(entry));
    EXPECT_TRUE(provider->needsUpdate({entry.file, day.addDays(1)}));

    // Asked off the main thread, it answers without the main thread, which may be waiting for
    // the asking worker.
    std::atomic<int> answer = -1;
    // The join blocks the test's thread until the answer is there. If the question were passed on
    // to this thread, both would wait for each other and the test would hang instead of failing.
    std::thread asking([&] { answer = provider->needsUpdate(entry) ? 1 : 0; });
    asking.join();
    EXPECT_EQ(answer, 0);
}

// A value must come back with the type it has in the JSON text, and replacing a setting must take
// its values along.
TEST_F(SetStoring, ConfigurationValuesKeepTheirTypesAndGoWithTheirSetting)
{
    const QString file = files.write(u"config.json"_s, R"([
        {"name": "showFileFormat", "defaultValue": true, "values": [
            {"from": 700, "to": 799, "value": true}, {"from": 800, "to": 899, "value": 1}]},
        {"name": "executionDateValidity", "defaultValue": null, "values": []}
    ])");
    // The second round stores the same file over the first. If the values of the replaced settings
    // stayed behind, there would be four of them instead of two.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(
            (storeSet<ConfigurationsUpdaterCoreDataSerializer, ConfigurationsUpdaterFileSerializer>(
                 *store, ExternalData::configuration, file))
                .has_value());
    }
    EXPECT_EQ(rowCount(*store, u"ConfigurationEntity"_s), 2);
    EXPECT_EQ(rowCount(*store, u"ConfigurationValue"_s), 2);
    store->viewContext().processPendingChanges();
    const auto values = fetchAll(*store, u"ConfigurationValue"_s, u"from"_s);
    ASSERT_EQ(values.size(), 2);
    // The type is checked as well as the value, because true and 1 convert into each other: toBool
    // and toInt would accept either one and hide a mix-up.
    EXPECT_EQ(values[0]->value(u"value"_s).metaType().id(), QMetaType::Bool);
    EXPECT_TRUE(values[0]->value(u"value"_s).toBool());
    EXPECT_NE(values[1]->value(u"value"_s).metaType().id(), QMetaType::Bool);
    EXPECT_EQ(values[1]->value(u"value"_s).toInt(), 1);
    ASSERT_TRUE(values[0]->object(u"configuration"_s));
    EXPECT_EQ(values[0]->object(u"configuration"_s)->value(u"name"_s).toString(),
              u"showFileFormat"_s);
    // Sorted by name, executionDateValidity comes before showFileFormat. Index 0 is therefore the
    // setting whose default is null, index 1 the one with the boolean default.
    const auto settings = fetchAll(*store, u"ConfigurationEntity"_s, u"name"_s);
    ASSERT_EQ(settings.size(), 2);
    EXPECT_TRUE(settings[0]->value(u"defaultValue"_s).isNull());
    EXPECT_EQ(settings[1]->value(u"defaultValue"_s).metaType().id(), QMetaType::Bool);
}

/// A zip archive of the given members, made with the library the program unpacks with.
void makeZip(const QString &path, const std::vector<std::pair<QByteArray, QByteArray>> &members)
{
    int error = 0;
    // An existing file at the path is emptied first, so the archive holds just the given members.
    zip_t *archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(archive);
    for (const auto &[name, content] : members) {
        // The last argument, 0, leaves the bytes with the caller, and libzip reads them only when
        // the archive is closed. They must live until then, which they do, as the members belong
        // to the caller for the whole call.
        zip_source_t *source = zip_source_buffer(archive, content.constData(),
                                                 static_cast<zip_uint64_t>(content.size()), 0);
        ASSERT_TRUE(source);
        ASSERT_GE(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    // Closing is what writes the archive to disk. Before this call there is nothing complete to
    // unpack, and errors in writing show up here.
    ASSERT_EQ(zip_close(archive), 0);
}

// Sets up a provider whose status changes are collected in order, and an empty work folder beside
// the downloads. The listener is added before anything is unpacked, so that the first progress
// value is caught too.
class BankUnpacking : public ::testing::Test {
protected:
    void SetUp() override
    {
        provider = std::make_unique<ExternalDataEntityDefault>(
            ExternalData::bankMasterData, nullptr, std::make_shared<test::FakeStore>(), nullptr,
            QUrl());
        provider->status()->afterChange()->add(
            [this](const ValueChange<ExternalDataStatus> &change) {
                statuses.push_back(change.newValue);
            });
        ASSERT_TRUE(QDir().mkdir(work()));
    }
    QString work() const { return files.path(u"work"_s); }
    QStringList workContent() const
    {
        // Hidden entries are listed too, so that a temporary file with a leading dot would not go
        // unnoticed.
        return QDir(work()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    SetFiles files;
    std::unique_ptr<ExternalDataEntityDefault> provider;
    std::vector<ExternalDataStatus> statuses;
};

TEST_F(BankUnpacking, RenamesTheDownloadUnpacksOnlyTheRecordsAndRemovesTheArchive)
{
    const QString downloaded = files.path(u"download-1234"_s);
    // Just the member with the exact name may be written. The one with ../ in its name would land
    // in the folder above the work folder, which is where its absence is checked below.
    makeZip(downloaded, {{"readme.txt", "other"}, {"../escape", "x"}, {"bcbankenstamm", "lines"}});
    const auto text = unpackBankMasterData(downloaded, work(), *provider);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, work() + u"/bcbankenstamm"_s);
    QFile unpacked(*text);
    ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly));
    EXPECT_EQ(unpacked.readAll(), "lines");
    EXPECT_EQ(workContent(), QStringList{u"bcbankenstamm"_s});
    // The download gets the ending .zip for unpacking and is deleted afterwards, so neither name
    // may be left.
    EXPECT_FALSE(QFileInfo::exists(downloaded));
    EXPECT_FALSE(QFileInfo::exists(downloaded + u".zip"_s));
    EXPECT_FALSE(QFileInfo::exists(files.path(u"escape"_s)));
    // Progress has to start at 0, end at 1 and never go back in between. How many steps lie
    // between is left open, since it depends on how the bytes are read.
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses.front(), ExternalDataStatus::unzipping(0));
    EXPECT_EQ(statuses.back(), ExternalDataStatus::unzipping(1));
    for (std::size_t i = 1; i < statuses.size(); ++i)
        EXPECT_GE(statuses[i].fraction, statuses[i - 1].fraction);
}

TEST_F(BankUnpacking, UnpacksAZipWhereItLies)
{
    const QString downloaded = files.path(u"bank.zip"_s);
    makeZip(downloaded, {{"bcbankenstamm", "lines"}});
    ASSERT_TRUE(unpackBankMasterData(downloaded, work(), *provider).has_value());
    // A file that already ends in .zip is not renamed, and it is also not deleted after unpacking.
    EXPECT_TRUE(QFileInfo::exists(downloaded));
}

TEST_F(BankUnpacking, AnArchiveWithoutTheRecordsIsTheFormatError)
{
    const QString downloaded = files.path(u"download"_s);
    // The name has to match entirely: with .txt at its end the member does not count as the
    // records.
    makeZip(downloaded, {{"bcbankenstamm.txt", "lines"}});
    EXPECT_EQ(serializationError(unpackBankMasterData(downloaded, work(), *provider)),
              formatError());
    EXPECT_TRUE(workContent().isEmpty());
    // The renamed archive is removed on failure as well.
    EXPECT_FALSE(QFileInfo::exists(downloaded + u".zip"_s));

    files.write(u"broken"_s, "no archive");
    const auto broken = unpackBankMasterData(files.path(u"broken"_s), work(), *provider);
    ASSERT_FALSE(broken.has_value());
    // A file that is no archive at all keeps the error of the unpacking step. It is not turned
    // into the format error, which stands for a readable archive with the wrong content.
    EXPECT_EQ(broken.error().domain, Compression::errorDomain());
    EXPECT_FALSE(QFileInfo::exists(files.path(u"broken.zip"_s)));
}

/// One record of the bank master file: clearing number, branch, language, bank name and BIC at
/// their columns, blanks elsewhere.
QByteArray bankRecord(int bcNo, int branch, const QString &bank, const QString &bic)
{
    QString line(BankMasterDataFileSerializer::recordLength, u' ');
    const auto put = [&line](qsizetype column, const QString &text) {
        // Columns count from 1, string positions from 0. As many characters are replaced as are
        // put in, so the columns behind stay where they are. Number 100 with branch 0 gives 00100
        // from column 3 and 0000 from column 8.
        line.replace(column - 1, text.size(), text);
    };
    put(3, QString::number(bcNo).rightJustified(5, u'0'));
    put(8, QString::number(branch).rightJustified(4, u'0'));
    put(39, u"1"_s);
    put(55, bank);
    put(285, bic);
    return line.toLatin1() + '\n';
}

TEST_F(SetStoring, ABankUpdateReplacesTheRowsAndACancelBeforeTheCommitKeepsThem)
{
    using Bank = ExternalDataSerialization<BankMasterDataSerializer, BankMasterDataFileSerializer>;
    const QString first =
        files.write(u"first"_s, bankRecord(100, 0, u"Alte Bank"_s, u"ALTECHZZ"_s) +
                                    bankRecord(200, 1, u"Zweite"_s, u""_s));
    ASSERT_TRUE((storeSet<BankMasterDataSerializer, BankMasterDataFileSerializer>(
                     *store, ExternalData::bankMasterData, first))
                    .has_value());
    EXPECT_EQ(rowCount(*store, u"BankRecord"_s), 2);

    const QString second = files.write(u"second"_s, bankRecord(300, 0, u"Neue Bank"_s, u""_s));
    ASSERT_TRUE((storeSet<BankMasterDataSerializer, BankMasterDataFileSerializer>(
                     *store, ExternalData::bankMasterData, second))
                    .has_value());
    const auto stored = fetchAll(*store, u"BankRecord"_s);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->value(u"bcNo"_s).toInt(), 300);
    EXPECT_EQ(stored[0]->value(u"bank"_s).toString(), u"Neue Bank"_s);
    // The blank columns of the BIC become an empty text, while the blank new clearing number below
    // has no value at all, so that it cannot be taken for number 0.
    EXPECT_EQ(stored[0]->value(u"swift"_s).toString(), QString());
    EXPECT_FALSE(stored[0]->value(u"newBCNo"_s).isValid());

    // Cancelled after the rows were written, before the commit.
    auto rows = Bank().read(first, ExternalDataSetSerialization::EmptyFile::refused);
    // An empty file is refused in this reading. The records are then moved into the store call and
    // must not be used after it.
    ASSERT_TRUE(rows.has_value());
    std::atomic<int> asked = 0;
    test::Recorder<platform::Result<void>> replaced;
    // The cancel question is answered with no the first time (1 > 1) and with yes the second time
    // (2 > 1). Both callbacks refer to local variables, so the result has to be awaited before the
    // test ends.
    store->replaceRows(
        ExternalData::bankMasterData, std::move(*rows), [&asked] { return ++asked > 1; },
        [&replaced](platform::Result<void> result) { replaced.record(result); });
    ASSERT_TRUE(test::waitFor(replaced, 1));
    EXPECT_FALSE(replaced.values().front().has_value());
    EXPECT_EQ(asked, 2);
    // The cancelled file has two records and the stored set one, so a count of 1 shows that the
    // old row is still there.
    EXPECT_EQ(rowCount(*store, u"BankRecord"_s), 1);
}

// A set of some size may not shrink to less than half in one update, which protects it from a file
// that is cut off or damaged but still reads.
TEST_F(SetStoring, AFileOfAFractionOfTheSetNeverReplacesIt)
{
    const auto banks = [](int count) {
        QByteArray text;
        for (int number = 1; number <= count; ++number)
            text += bankRecord(number, 0, u"Bank %1"_s.arg(number), u""_s);
        return text;
    };
    const auto bankUpdate = [this](const QString &file) {
        return storeSet<BankMasterDataSerializer, BankMasterDataFileSerializer>(
            *store, ExternalData::bankMasterData, file);
    };
    ASSERT_TRUE(bankUpdate(files.write(u"full"_s, banks(300))).has_value());

    // One record that reads, however garbled, is a format error while the set stays whole.
    const QString garbage =
        files.write(u"garbage"_s, "  x    0001" + QByteArray(27, ' ') + "1 Garbage\n");
    EXPECT_EQ(serializationError(bankUpdate(garbage)), formatError());
    EXPECT_EQ(rowCount(*store, u"BankRecord"_s), 300);
    // The border is tested from both sides: of 300 rows, 149 is less than half and refused, while
    // 150 is exactly half and accepted below.
    EXPECT_EQ(serializationError(bankUpdate(files.write(u"few"_s, banks(149)))), formatError());
    EXPECT_EQ(rowCount(*store, u"BankRecord"_s), 300);

    // Half the set or more replaces it, and so does anything a small set.
    ASSERT_TRUE(bankUpdate(files.write(u"half"_s, banks(150))).has_value());
    EXPECT_EQ(rowCount(*store, u"BankRecord"_s), 150);
    ASSERT_TRUE(bankUpdate(files.write(u"twice"_s, banks(300))).has_value());
    EXPECT_EQ(rowCount(*store, u"BankRecord"_s), 300);

    // Sets written as objects are held to the same rule.
    QByteArray sepa = "name\tbic\tiban\tcode\n";
    for (int number = 0; number < 120; ++number)
        sepa += "Country " + QByteArray::number(number) + "\tyes\tC" + QByteArray::number(number) +
                "\tX\n";
    const auto countryUpdate = [this](const QByteArray &text) {
        return storeSet<SEPACountriesCoreDataSerializer, SEPACountriesFileSerializer>(
            *store, ExternalData::sepaCountries, files.write(u"countries"_s, text));
    };
    // With 120 rows the set is large enough for the rule, and a file with one country is refused.
    // The three postal codes in the first test could be replaced by none.
    ASSERT_TRUE(countryUpdate(sepa).has_value());
    EXPECT_EQ(serializationError(countryUpdate("name\tbic\tiban\tcode\nA\tyes\tyes\tX\n")),
              formatError());
    EXPECT_EQ(rowCount(*store, u"SEPACountry"_s), 120);
}

TEST_F(SetStoring, ReadsAndStoresThePublishedBankMasterData)
{
    const QString samples = test::testDataFolder();
    // The sample files are optional, so the test is skipped without them instead of failing.
    if (samples.isEmpty())
        GTEST_SKIP() << "the sample files are not here (TARNWICK_TESTDATA_DIR)";
    const QString path = samples + u"/bankmaster/bcbankenstamm_2016-01-15.txt"_s;
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "no " << path.toStdString();
    const auto read = BankMasterDataFileSerializer().read(path);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 3429u);
    const auto &first = read->front();
    EXPECT_EQ(first.bcNo, 100);
    EXPECT_EQ(first.bank(), u"Schweizerische Nationalbank"_s);
    EXPECT_EQ(first.place(), u"Z\u00fcrich"_s);
    // A blank country code keeps its two blanks; it is not trimmed like the other texts.
    EXPECT_EQ(first.countryCode(), u"  "_s);
    EXPECT_EQ(first.postNumber(), u"30-5-5"_s);
    EXPECT_EQ(first.swift(), u"SNBZCHZZXXX"_s);
    EXPECT_EQ(read->back().bcNo, 9000);
    EXPECT_EQ(read->back().bank(), u"PostFinance AG"_s);
    // Only records with a new clearing number have this value, so counting them shows that blank
    // columns are not read as numbers.
    EXPECT_EQ(std::count_if(read->begin(), read->end(),
                            [](const auto &record) { return record.newBCNo.has_value(); }),
              461);

    ASSERT_TRUE((storeSet<BankMasterDataSerializer, BankMasterDataFileSerializer>(
                     *store, ExternalData::bankMasterData, path))
                    .has_value());
    EXPECT_EQ(rowCount(*store, u"BankRecord"_s), 3429);
    platform::FetchRequest request;
    request.entityName = u"BankRecord"_s;
    // A clearing number can have several branches, so the branch is part of the condition;
    // together they must find exactly one row.
    request.predicate = platform::Predicate::format(u"bcNo = %d and branchID = 0"_s, 100);
    const auto found = store->viewContext().fetch(request);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 1);
    EXPECT_EQ(found->first()->value(u"swift"_s).toString(), u"SNBZCHZZXXX"_s);
    EXPECT_EQ(found->first()->value(u"postAccountNumber"_s).toString(), u"30-5-5"_s);
}

} // namespace
} // namespace tarnwick
