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

#include <benchmark/benchmark.h>

#include <memory>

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

void BM_WritePain001(benchmark::State &state)
{
    bench::ensureApplication("pain001_bench");
    bench::Order made = makeOrder();
    ISO20022Serialization::Environment environment;
    environment.ibanFormats = std::make_shared<bench::SwissFormats>();
    const ISO20022Serialization writer(environment);
    for (auto _ : state) {
        auto data = writer.data(*made.order);
        if (!data)
            state.SkipWithError("the order could not be written");
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations() * transactionCount);
}
BENCHMARK(BM_WritePain001)->Unit(benchmark::kMillisecond);

// The peer of the writer: xmllint checking the same file against the Swiss schema, in the same
// run. Writing may take at most half as long as this check.
void BM_XmllintSchemaCheckOfPain001(benchmark::State &state)
{
    bench::ensureApplication("pain001_bench");
    QString folder = qEnvironmentVariable("TARNWICK_TESTDATA_DIR");
    if (folder.isEmpty())
        folder = u"" TARNWICK_SOURCE_DIR "/../shared/testdata"_s;
    const QString schema = folder + u"/xsd/pain.001.001.03.ch.02.xsd"_s;
    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_s);
    if (xmllint.isEmpty() || !QFile::exists(schema)) {
        state.SkipWithError("xmllint or the schema of the test data is missing");
        return;
    }
    bench::Order made = makeOrder();
    ISO20022Serialization::Environment environment;
    environment.ibanFormats = std::make_shared<bench::SwissFormats>();
    const auto data = ISO20022Serialization(environment).data(*made.order);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"order.xml"_s));
    if (!data || !file.open(QIODevice::WriteOnly) || file.write(*data) != data->size()) {
        state.SkipWithError("the order could not be written");
        return;
    }
    file.close();
    for (auto _ : state) {
        QProcess process;
        process.start(xmllint, {u"--noout"_s, u"--schema"_s, schema, file.fileName()});
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            state.SkipWithError("xmllint refused the file");
    }
    state.SetItemsProcessed(state.iterations() * transactionCount);
}
BENCHMARK(BM_XmllintSchemaCheckOfPain001)->Unit(benchmark::kMillisecond);

} // namespace
