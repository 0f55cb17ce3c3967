// The bank master data of a whole country, read and stored as an update does it.
#include <masterdata/bankmasterdata.h>
#include <masterdata/externaldataserialization.h>
#include <masterdata/masterdatastore.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <future>

using namespace Qt::StringLiterals;

namespace {

using namespace tarnwick;

/// The published sample of the bank master data; empty when the sample files are not here.
QString bankMasterFile()
{
    const QString folder = qEnvironmentVariable("TARNWICK_TESTDATA_DIR");
    const QString path = folder + u"/bankmaster/bcbankenstamm_2016-01-15.txt"_s;
    return !folder.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

void BM_BankMasterReadAndStore(benchmark::State &state)
{
    const QString path = bankMasterFile();
    if (path.isEmpty()) {
        state.SkipWithError("set TARNWICK_TESTDATA_DIR to the folder of the sample files");
        return;
    }
    QTemporaryDir folder;
    auto store = MasterDataStore::open(folder.path());
    if (!store) {
        state.SkipWithError("the store does not open");
        return;
    }
    const ExternalDataSerialization<BankMasterDataSerializer, BankMasterDataFileSerializer> set;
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
    }
    state.SetItemsProcessed(state.iterations() * 3429);
}
BENCHMARK(BM_BankMasterReadAndStore)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The reading part alone, to tell it from the storing.
void BM_BankMasterRead(benchmark::State &state)
{
    const QString path = bankMasterFile();
    if (path.isEmpty()) {
        state.SkipWithError("set TARNWICK_TESTDATA_DIR to the folder of the sample files");
        return;
    }
    for (auto _ : state) {
        auto records = BankMasterDataFileSerializer().read(path);
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_BankMasterRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
