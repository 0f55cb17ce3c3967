// The bank master data of a whole country, read and stored as an update does it, next to a plain
// fixed-width read with a prepared insert through SQLite's C API into the same table.
#include <masterdata/bankmasterdata.h>
#include <masterdata/externaldataserialization.h>
#include <masterdata/masterdatastore.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace tarnwick;

/// The published sample of the bank master data (3,429 records) when TARNWICK_TESTDATA_DIR
/// names the folder of the sample files, else the copy that comes with the program.
QString bankMasterFile()
{
    const QString folder = qEnvironmentVariable("TARNWICK_TESTDATA_DIR");
    const QString sample = folder + u"/bankmaster/bcbankenstamm_2016-01-15.txt"_s;
    if (!folder.isEmpty() && QFileInfo::exists(sample))
        return sample;
    return QStringLiteral(TARNWICK_SOURCE_DIR "/resources/CachedExternalData/bcbankenstamm");
}

/// The processor time of every thread of the process, in ms: on a busy machine the wall time of
/// work handed to another thread counts the wait for a free core too, which the peer, staying on
/// one thread, waits less often.
double processMilliseconds()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

void reportProcessTime(benchmark::State &state, double startMilliseconds)
{
    if (state.iterations() > 0)
        state.counters["process_cpu_ms"] =
            (processMilliseconds() - startMilliseconds) / double(state.iterations());
}

std::size_t recordCount(const QString &path)
{
    const auto records = BankMasterDataFileSerializer().read(path);
    return records ? records->size() : 0;
}

// Both sides are timed alike: the file read and parsed, the old rows deleted and the new ones
// inserted and committed, with the database opened before the timing and its connection kept
// between iterations (the store's replacements leave theirs to the next one). This side also
// counts what an update costs the program beyond the peer's work: the hand-over to a pool thread
// and back, and reading the old rows' keys so that every context hears which objects went.
void BM_BankMasterReadAndStore(benchmark::State &state)
{
    const QString path = bankMasterFile();
    QTemporaryDir folder;
    auto store = MasterDataStore::open(folder.path());
    if (!store) {
        state.SkipWithError("the store does not open");
        return;
    }
    const ExternalDataSerialization<BankMasterDataSerializer, BankMasterDataFileSerializer> set;
    const double started = processMilliseconds();
    for (auto _ : state) {
        auto rows = set.read(path, ExternalDataSetSerialization::EmptyFile::refused);
        if (!rows) {
            state.SkipWithError("the file does not read");
            return;
        }
        // Removing the old rows, inserting and saving: one transaction.
        std::promise<bool> stored;
        (*store)->replaceRows(
            ExternalData::bankMasterData, std::move(*rows), [] { return false; },
            [&stored](platform::Result<void> result) { stored.set_value(result.has_value()); });
        if (!stored.get_future().get()) {
            state.SkipWithError("the records were not stored");
            return;
        }
        // What the other contexts hear of it is theirs to handle, on their threads.
        QCoreApplication::removePostedEvents(&(*store)->viewContext());
    }
    reportProcessTime(state, started);
    state.SetItemsProcessed(state.iterations() * qint64(recordCount(path)));
}
BENCHMARK(BM_BankMasterReadAndStore)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The reading part alone, to tell it from the storing.
void BM_BankMasterRead(benchmark::State &state)
{
    const QString path = bankMasterFile();
    for (auto _ : state) {
        auto records = BankMasterDataFileSerializer().read(path);
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_BankMasterRead)->Unit(benchmark::kMillisecond);

// The peer: the file's bytes cut at fixed columns, blanks trimmed, Latin-1 made UTF-8, numbers
// by strtol, and one prepared insert per record in one transaction, in a file of the same schema
// and the same journal settings as the store's.

std::string field(const std::string &line, std::size_t first, std::size_t last)
{
    if (line.size() < first)
        return {};
    std::size_t begin = first - 1;
    std::size_t end = std::min(line.size(), last);
    while (begin < end && (line[begin] == ' ' || line[begin] == '\r'))
        ++begin;
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\r'))
        --end;
    std::string text;
    text.reserve(end - begin + 8);
    for (std::size_t i = begin; i < end; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x80) {
            text += char(c);
        } else {
            text += char(0xc0 | (c >> 6));
            text += char(0x80 | (c & 0x3f));
        }
    }
    return text;
}

void bindText(sqlite3_stmt *statement, int index, const std::string &text)
{
    sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

void bindNumber(sqlite3_stmt *statement, int index, const std::string &text, bool nullWhenEmpty)
{
    if (text.empty() && nullWhenEmpty)
        sqlite3_bind_null(statement, index);
    else
        sqlite3_bind_int64(statement, index, std::strtoll(text.c_str(), nullptr, 10));
}

void BM_BankMasterPlainReadAndInsert(benchmark::State &state)
{
    const QString path = bankMasterFile();
    QTemporaryDir folder;
    // The schema as the store makes it, then the store goes.
    (void)MasterDataStore::open(folder.path());
    const QByteArray file = QDir(folder.path()).filePath(MasterDataStore::fileName()).toUtf8();
    sqlite3 *database = nullptr;
    sqlite3_open(file.constData(), &database);
    sqlite3_exec(database, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(database,
                       "INSERT INTO BankRecord (Z_PK, Z_ENT, bcNo, branchID, newBCNo, "
                       "headOfficeIID, bank, shortName, address, postalAddress, zipCode, place, "
                       "countryCode, swift, postAccountNumber, rawLanguage) VALUES "
                       "(?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    if (!insert) {
        state.SkipWithError(sqlite3_errmsg(database));
        sqlite3_close(database);
        return;
    }
    const QByteArray name = path.toLocal8Bit();
    std::size_t rows = 0;
    const double started = processMilliseconds();
    for (auto _ : state) {
        rows = 0;
        FILE *input = std::fopen(name.constData(), "rb");
        std::string content;
        char buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, input)) > 0)
            content.append(buffer, got);
        std::fclose(input);
        sqlite3_exec(database, "BEGIN IMMEDIATE; DELETE FROM BankRecord", nullptr, nullptr,
                     nullptr);
        std::size_t start = 0;
        while (start < content.size()) {
            std::size_t end = content.find('\n', start);
            if (end == std::string::npos)
                end = content.size();
            const std::string line = content.substr(start, end - start);
            start = end + 1;
            sqlite3_bind_int64(insert, 1, qint64(++rows));
            bindNumber(insert, 2, field(line, 3, 7), true);
            bindNumber(insert, 3, field(line, 8, 11), false);
            bindNumber(insert, 4, field(line, 12, 16), true);
            bindNumber(insert, 5, field(line, 23, 27), true);
            bindText(insert, 6, field(line, 55, 114));
            bindText(insert, 7, field(line, 40, 54));
            bindText(insert, 8, field(line, 115, 149));
            bindText(insert, 9, field(line, 150, 184));
            bindText(insert, 10, field(line, 185, 194));
            bindText(insert, 11, field(line, 195, 229));
            bindText(insert, 12, line.size() >= 272 ? line.substr(270, 2) : std::string());
            bindText(insert, 13, field(line, 285, 298));
            bindText(insert, 14, field(line, 273, 284));
            bindNumber(insert, 15, field(line, 39, 39), false);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
    }
    reportProcessTime(state, started);
    sqlite3_finalize(insert);
    sqlite3_close(database);
    state.SetItemsProcessed(state.iterations() * qint64(rows));
}
BENCHMARK(BM_BankMasterPlainReadAndInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
