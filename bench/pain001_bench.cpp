#include "support/benchapplication.h"
#include "support/paymentorderfixture.h"

#include <model/basepayment.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <model/storedcodes.h>
#include <paymentfiles/iso20022/iso20022serialization.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace tarnwick;

namespace {

constexpr int transactionCount = 10000;

// Ten groups of a thousand IBAN payments with QR references and messages, identifiers stored,
// as a salary and supplier run of a large firm looks.
bench::Order makeOrder()
{
    bench::Order made = bench::makeOrderSkeleton();
    platform::ObjectContext &context = *made.context;
    made.order->setId(u"MSG-BENCH"_s);
    made.order->setSum(platform::Decimal(transactionCount) * platform::Decimal(125));

    PaymentsGroup *group = nullptr;
    for (int i = 0; i < transactionCount; ++i) {
        if (i % 1000 == 0) {
            group = context.insert<PaymentsGroup>(u"PaymentsGroup"_s);
            group->setInstruction(made.order);
            group->setId(u"GROUP-%1"_s.arg(i));
            group->setExecutionDate(QDate(2025, 2, 3).startOfDay());
        }
        Payment *payment = Payment::insertNew(context);
        payment->setPaymentGroup(group);
        payment->setId(u"P%1"_s.arg(i));
        payment->setEndToEndID(u"E%1"_s.arg(i));
        payment->setRawType(rawValue(PaymentKind::iban));
        payment->setAmount(platform::Decimal(125));
        payment->setCurrency(u"CHF"_s);
        payment->setCreditorAccountID(u"CH44 3199 9123 0008 8901 2"_s);
        payment->setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s);
        payment->setMessage(u"Rechnung %1 – Februar"_s.arg(i));
        payment->setCreditorAddress(bench::makeAddress(context, u"Lieferant %1"_s.arg(i)));
    }
    return made;
}

std::shared_ptr<const IBANFormatsProvider> swissFormats()
{
    return std::make_shared<bench::SwissFormats>();
}

// Stops the benchmark when the program would refuse a payment of the fixture.
bool acceptedByTheFileCheck(benchmark::State &state, const bench::Order &made)
{
    if (const std::optional<QString> refused = bench::refusedPayment(*made.order, swissFormats())) {
        state.SkipWithError(refused->toStdString().c_str());
        return false;
    }
    return true;
}

void BM_WritePain001(benchmark::State &state)
{
    bench::ensureApplication("pain001_bench");
    bench::Order made = makeOrder();
    if (!acceptedByTheFileCheck(state, made))
        return;
    ISO20022Serialization::Environment environment;
    environment.ibanFormats = swissFormats();
    const ISO20022Serialization writer(environment);
    for (auto _ : state) {
        auto data = writer.data(*made.order);
        if (!data) {
            state.SkipWithError("the order could not be written");
            break;
        }
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations() * transactionCount);
}
BENCHMARK(BM_WritePain001)->Unit(benchmark::kMillisecond);

// The Swiss schema of the test data, or nothing when it or xmllint is missing.
std::optional<QString> schemaFile()
{
    QString folder = qEnvironmentVariable("TARNWICK_TESTDATA_DIR");
    if (folder.isEmpty())
        folder = u"" TARNWICK_SOURCE_DIR "/../shared/testdata"_s;
    const QString schema = folder + u"/xsd/pain.001.001.03.ch.02.xsd"_s;
    if (QStandardPaths::findExecutable(u"xmllint"_s).isEmpty() || !QFile::exists(schema))
        return std::nullopt;
    return schema;
}

bool xmllintAccepts(const QString &schema, const QString &path)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(u"xmllint"_s),
                  {u"--noout"_s, u"--schema"_s, schema, path});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool writeFile(const QByteArray &data, const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The peer of the writer: xmllint checking the same file against the Swiss schema. Its work is
// done in a child process, so only the wall clock measures it.
void BM_XmllintSchemaCheckOfPain001(benchmark::State &state)
{
    bench::ensureApplication("pain001_bench");
    const std::optional<QString> schema = schemaFile();
    if (!schema) {
        state.SkipWithError("xmllint or the schema of the test data is missing");
        return;
    }
    bench::Order made = makeOrder();
    ISO20022Serialization::Environment environment;
    environment.ibanFormats = swissFormats();
    const auto data = ISO20022Serialization(environment).data(*made.order);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"order.xml"_s);
    if (!data || !writeFile(*data, path)) {
        state.SkipWithError("the order could not be written");
        return;
    }
    for (auto _ : state) {
        if (!xmllintAccepts(*schema, path)) {
            state.SkipWithError("xmllint refused the file");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * transactionCount);
}
BENCHMARK(BM_XmllintSchemaCheckOfPain001)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// Writing the file and xmllint's check of it in turns, each iteration one of each, the first
/// side alternating: on a shared machine a core runs at one speed for a while and then at
/// another, and two benchmarks timed one after the other can each catch a different one. Taken
/// in turns, both sides see the same speeds. "ratio" is the median of the iterations' ratios of
/// wall-clock times. The serializer alone, with formats held in memory: what the user waits for,
/// the order step with its checks and orders, is `BM_OrderStepPaired` in paths_bench.
void BM_WritePain001Paired(benchmark::State &state)
{
    bench::ensureApplication("pain001_bench");
    const std::optional<QString> schema = schemaFile();
    if (!schema) {
        state.SkipWithError("xmllint or the schema of the test data is missing");
        return;
    }
    bench::Order made = makeOrder();
    if (!acceptedByTheFileCheck(state, made))
        return;
    ISO20022Serialization::Environment environment;
    environment.ibanFormats = swissFormats();
    const ISO20022Serialization writer(environment);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"order.xml"_s);
    // The file the first check reads, when the check goes first.
    if (const auto data = writer.data(*made.order); !data || !writeFile(*data, path)) {
        state.SkipWithError("the order could not be written");
        return;
    }

    std::vector<double> writeWall, checkWall;
    bool ok = true;
    const auto timed = [](auto work, std::vector<double> &wall) {
        const auto started = std::chrono::steady_clock::now();
        const bool done = work();
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count());
        return done;
    };
    const auto writeOrder = [&] {
        const auto data = writer.data(*made.order);
        return data && writeFile(*data, path);
    };
    const auto checkOrder = [&] { return xmllintAccepts(*schema, path); };
    bool writeFirst = true;
    for (auto _ : state) {
        if (writeFirst)
            ok = ok && timed(writeOrder, writeWall);
        ok = ok && timed(checkOrder, checkWall);
        if (!writeFirst)
            ok = ok && timed(writeOrder, writeWall);
        writeFirst = !writeFirst;
        if (!ok) {
            state.SkipWithError("the order could not be written, or xmllint refused it");
            break;
        }
    }
    std::vector<double> ratios;
    for (std::size_t index = 0; index < writeWall.size() && index < checkWall.size(); ++index)
        ratios.push_back(writeWall[index] / checkWall[index]);
    if (ratios.empty())
        return;
    state.counters["write_ms"] = medianOf(writeWall);
    state.counters["xmllint_ms"] = medianOf(checkWall);
    state.counters["ratio"] = medianOf(ratios);
}
BENCHMARK(BM_WritePain001Paired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

} // namespace
