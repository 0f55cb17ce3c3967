// The bank master data of a whole country, read and stored as an update does it, next to a plain
// fixed-width read with a prepared insert through SQLite's C API into the same table.
#include <masterdata/bankmasterdata.h>
#include <masterdata/externaldataserialization.h>
#include <masterdata/masterdatastore.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <latch>
#include <memory>
#include <numeric>
#include <optional>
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

double median(std::vector<double> values)
{
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1)
        return *middle;
    return (*std::max_element(values.begin(), middle) + *middle) / 2;
}

double mean(const std::vector<double> &values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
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
class StoreUpdate {
public:
    bool open(const QString &folder)
    {
        auto store = MasterDataStore::open(folder);
        if (!store)
            return false;
        m_store = std::move(*store);
        return true;
    }

    /// One update as the program makes it; an empty text when it went well.
    std::string run(const QString &path)
    {
        auto rows = m_set.read(path, ExternalDataSetSerialization::EmptyFile::refused);
        if (!rows)
            return "the file does not read";
        // Removing the old rows, inserting and saving: one transaction.
        std::promise<bool> stored;
        m_store->replaceRows(
            ExternalData::bankMasterData, std::move(*rows), [] { return false; },
            [&stored](platform::Result<void> result) { stored.set_value(result.has_value()); });
        if (!stored.get_future().get())
            return "the records were not stored";
        // What the other contexts hear of it is theirs to handle, on their threads.
        QCoreApplication::removePostedEvents(&m_store->viewContext());
        return {};
    }

private:
    std::shared_ptr<MasterDataStore> m_store;
    ExternalDataSerialization<BankMasterDataSerializer, BankMasterDataFileSerializer> m_set;
};

void BM_BankMasterReadAndStore(benchmark::State &state)
{
    const QString path = bankMasterFile();
    QTemporaryDir folder;
    StoreUpdate update;
    if (!update.open(folder.path())) {
        state.SkipWithError("the store does not open");
        return;
    }
    const double started = processMilliseconds();
    for (auto _ : state) {
        const std::string failure = update.run(path);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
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

class PlainInsert {
public:
    PlainInsert() = default;
    PlainInsert(const PlainInsert &) = delete;
    PlainInsert &operator=(const PlainInsert &) = delete;
    ~PlainInsert()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_database);
    }

    /// An empty text when the file opened and the insert prepared.
    std::string open(const QString &folder)
    {
        // The schema as the store makes it, then the store goes.
        (void)MasterDataStore::open(folder);
        const QByteArray file = QDir(folder).filePath(MasterDataStore::fileName()).toUtf8();
        sqlite3_open(file.constData(), &m_database);
        sqlite3_exec(m_database, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr,
                     nullptr, nullptr);
        sqlite3_prepare_v2(m_database,
                           "INSERT INTO BankRecord (Z_PK, Z_ENT, bcNo, branchID, newBCNo, "
                           "headOfficeIID, bank, shortName, address, postalAddress, zipCode, "
                           "place, countryCode, swift, postAccountNumber, rawLanguage) VALUES "
                           "(?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &m_insert, nullptr);
        return m_insert ? std::string() : std::string(sqlite3_errmsg(m_database));
    }

    /// Reads `name` and replaces the table's rows with its records; their count.
    std::size_t run(const QByteArray &name)
    {
        std::size_t rows = 0;
        FILE *input = std::fopen(name.constData(), "rb");
        // The file's bytes go into a buffer kept from the update before, as a tuned tool would
        // keep it: a fresh one of a few megabytes comes from the system each time, and what that
        // costs in page faults depends on what the process freed before, not on this side's work.
        std::string &content = m_content;
        content.clear();
        char buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, input)) > 0)
            content.append(buffer, got);
        std::fclose(input);
        sqlite3_exec(m_database, "BEGIN IMMEDIATE; DELETE FROM BankRecord", nullptr, nullptr,
                     nullptr);
        std::size_t start = 0;
        while (start < content.size()) {
            std::size_t end = content.find('\n', start);
            if (end == std::string::npos)
                end = content.size();
            const std::string line = content.substr(start, end - start);
            start = end + 1;
            sqlite3_bind_int64(m_insert, 1, qint64(++rows));
            bindNumber(m_insert, 2, field(line, 3, 7), true);
            bindNumber(m_insert, 3, field(line, 8, 11), false);
            bindNumber(m_insert, 4, field(line, 12, 16), true);
            bindNumber(m_insert, 5, field(line, 23, 27), true);
            bindText(m_insert, 6, field(line, 55, 114));
            bindText(m_insert, 7, field(line, 40, 54));
            bindText(m_insert, 8, field(line, 115, 149));
            bindText(m_insert, 9, field(line, 150, 184));
            bindText(m_insert, 10, field(line, 185, 194));
            bindText(m_insert, 11, field(line, 195, 229));
            bindText(m_insert, 12, line.size() >= 272 ? line.substr(270, 2) : std::string());
            bindText(m_insert, 13, field(line, 285, 298));
            bindText(m_insert, 14, field(line, 273, 284));
            bindNumber(m_insert, 15, field(line, 39, 39), false);
            sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
        }
        sqlite3_exec(m_database, "COMMIT", nullptr, nullptr, nullptr);
        return rows;
    }

private:
    sqlite3 *m_database = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    std::string m_content;
};

void BM_BankMasterPlainReadAndInsert(benchmark::State &state)
{
    const QString path = bankMasterFile();
    QTemporaryDir folder;
    PlainInsert peer;
    if (const std::string failure = peer.open(folder.path()); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const QByteArray name = path.toLocal8Bit();
    std::size_t rows = 0;
    const double started = processMilliseconds();
    for (auto _ : state)
        rows = peer.run(name);
    reportProcessTime(state, started);
    state.SetItemsProcessed(state.iterations() * qint64(rows));
}
BENCHMARK(BM_BankMasterPlainReadAndInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Keeps the calling thread and every thread of the global pool on the core the caller is on,
/// for as long as it lives.
class OneCore {
public:
    OneCore()
    {
        sched_getaffinity(0, sizeof m_before, &m_before);
        CPU_ZERO(&m_core);
        CPU_SET(sched_getcpu(), &m_core);
        m_expiry = QThreadPool::globalInstance()->expiryTimeout();
        // A pool thread that expired would come back unpinned.
        QThreadPool::globalInstance()->setExpiryTimeout(-1);
        pinPool(m_core);
        sched_setaffinity(0, sizeof m_core, &m_core);
    }
    OneCore(const OneCore &) = delete;
    OneCore &operator=(const OneCore &) = delete;
    ~OneCore()
    {
        sched_setaffinity(0, sizeof m_before, &m_before);
        pinPool(m_before);
        QThreadPool::globalInstance()->setExpiryTimeout(m_expiry);
    }

private:
    /// One task per pool thread, each holding its thread until all have started.
    static void pinPool(cpu_set_t set)
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        pool->waitForDone();
        const int threads = pool->maxThreadCount();
        std::latch started(threads);
        for (int i = 0; i < threads; ++i) {
            pool->start([set, &started] {
                sched_setaffinity(0, sizeof set, &set);
                started.arrive_and_wait();
            });
        }
        pool->waitForDone();
    }

    cpu_set_t m_before{};
    cpu_set_t m_core{};
    int m_expiry = 0;
};

// On this shared machine the same work runs at one speed for a while and then markedly slower,
// through every function alike and with the processor time moving with it, by which core it is
// on and what else that core serves at the time; so two benchmarks timed one after the other may
// each catch another speed, and their ratio says little. Here the two sides take turns in short
// blocks of updates, each in its own folder, so that both meet the same speeds. Each block starts
// with one update that is not counted: the first update after the other side's evicts what that
// side left in the caches and makes the allocator take back memory the other side gave up, a cost
// neither meets when it runs alone, as in the two benchmarks above. Everything else of an update
// is timed as there, checkpoints included, and for this side also the freeing of the replaced
// rows that the pool thread does after it has answered.
//
// With "one_core" set, the benchmark and the pool's threads are held on one core: the parse on
// the main thread and the storing on a pool thread are otherwise on cores of different speeds
// from the peer's one thread, and take the wait for a free core on a loaded machine, which the
// ratio would then vary with. The hand-over is still made, from thread to thread.
//
// The counters give each side's median time per update, on the clock ("ms") and in processor
// time of the whole process ("cpu_ms"), the ratios of the medians and of the means (the means
// hold the checkpoints, which the medians pass over). On a loaded machine the processor time is
// the steadier: the clock also counts the waits for the core, which the scheduler hands out
// unevenly between a thread that has just woken, as this side's pool thread, and one that has
// run all along, as the peer's. The benchmark's own time is that of a whole turn.
void BM_BankMasterPaired(benchmark::State &state)
{
    constexpr int countedPerBlock = 4;
    std::optional<OneCore> oneCore;
    if (state.range(0) != 0)
        oneCore.emplace();
    const QString path = bankMasterFile();
    const QByteArray name = path.toLocal8Bit();
    QTemporaryDir ourFolder;
    QTemporaryDir peerFolder;
    StoreUpdate ours;
    PlainInsert peer;
    if (!ours.open(ourFolder.path())) {
        state.SkipWithError("the store does not open");
        return;
    }
    if (const std::string failure = peer.open(peerFolder.path()); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    struct Times {
        std::vector<double> wall;
        std::vector<double> processor;
    };
    Times ourTimes;
    Times peerTimes;
    std::string failure;
    const auto runOurs = [&] {
        failure = ours.run(path);
        QThreadPool::globalInstance()->waitForDone();
    };
    const auto runPeer = [&] { peer.run(name); };
    const auto block = [&](const auto &update, Times &times) {
        update();
        for (int i = 0; i < countedPerBlock && failure.empty(); ++i) {
            const double cpu = processMilliseconds();
            const auto start = std::chrono::steady_clock::now();
            update();
            times.wall.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            times.processor.push_back(processMilliseconds() - cpu);
        }
    };
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            block(runOurs, ourTimes);
            block(runPeer, peerTimes);
        } else {
            block(runPeer, peerTimes);
            block(runOurs, ourTimes);
        }
        oursFirst = !oursFirst;
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    if (ourTimes.wall.empty() || peerTimes.wall.empty())
        return;
    const double ourMedian = median(ourTimes.wall);
    const double peerMedian = median(peerTimes.wall);
    const double ourProcessor = median(ourTimes.processor);
    const double peerProcessor = median(peerTimes.processor);
    state.counters["ours_ms"] = ourMedian;
    state.counters["peer_ms"] = peerMedian;
    state.counters["ratio"] = ourMedian / peerMedian;
    state.counters["ours_cpu_ms"] = ourProcessor;
    state.counters["peer_cpu_ms"] = peerProcessor;
    state.counters["cpu_ratio"] = ourProcessor / peerProcessor;
    state.counters["mean_ratio"] = mean(ourTimes.wall) / mean(peerTimes.wall);
    state.counters["cpu_mean_ratio"] = mean(ourTimes.processor) / mean(peerTimes.processor);
}
BENCHMARK(BM_BankMasterPaired)
    ->ArgName("one_core")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
