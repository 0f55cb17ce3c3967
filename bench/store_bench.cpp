#include <platform/decimal.h>
#include <platform/store/fetchedresultscontroller.h>
#include <platform/store/objectcontext.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace tarnwick::platform;

namespace {

constexpr int paymentCount = 20000;

std::shared_ptr<const ManagedObjectModel> benchModel()
{
    static const auto model = [] {
        ModelBuilder builder(u"Bench"_s, u"1"_s);
        builder.entity(u"Payment"_s)
            .attribute(u"title"_s, AttributeType::String)
            .attribute(u"amount"_s, AttributeType::Decimal)
            .attribute(u"executionDate"_s, AttributeType::Date)
            .attribute(u"isActive"_s, AttributeType::Boolean, true)
            .attribute(u"inArchive"_s, AttributeType::Boolean, false)
            .attribute(u"bcNo"_s, AttributeType::Int32, {}, Indexing::Indexed)
            .attribute(u"branchID"_s, AttributeType::Int32, 0)
            .toOne(u"creditorAddress"_s, u"Address"_s)
            .toOne(u"paymentGroup"_s, u"Group"_s, u"payments"_s)
            .toMany(u"tags"_s, u"Tag"_s, u"payments"_s);
        builder.entity(u"Address"_s).attribute(u"name"_s, AttributeType::String);
        builder.entity(u"Tag"_s)
            .attribute(u"stringValue"_s, AttributeType::String)
            .toMany(u"payments"_s, u"Payment"_s, u"tags"_s);
        builder.entity(u"Group"_s)
            .attribute(u"name"_s, AttributeType::String)
            .toMany(u"payments"_s, u"Payment"_s, u"paymentGroup"_s, DeleteRule::Nullify,
                    Ordering::Ordered);
        return *builder.build();
    }();
    return model;
}

const QStringList names = {u"Élise Müller"_s, u"Hans Meier"_s, u"Zoë Keller"_s, u"Peter Frei"_s,
                           u"Anna Weber"_s};

void fill(ObjectContext &context, int count)
{
    QList<ManagedObject *> tags;
    for (int i = 0; i < 20; ++i) {
        tags.append(context.insertObject(u"Tag"_s));
        tags.last()->setValue(u"stringValue"_s, u"tag %1"_s.arg(i));
    }
    QList<ManagedObject *> groups;
    for (int i = 0; i < 100; ++i)
        groups.append(context.insertObject(u"Group"_s));
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC);
    for (int i = 0; i < count; ++i) {
        ManagedObject *address = context.insertObject(u"Address"_s);
        address->setValue(u"name"_s, names.at(i % names.size()) + QString::number(i));
        ManagedObject *payment = context.insertObject(u"Payment"_s);
        payment->setValue(u"title"_s, u"Payment %1"_s.arg(i % 997));
        payment->setValue(u"amount"_s, QVariant::fromValue(Decimal::fromParts(i % 50000, -2)));
        payment->setValue(u"executionDate"_s, start.addSecs(3600 * (i % 500)));
        payment->setValue(u"isActive"_s, i % 10 != 0);
        payment->setValue(u"inArchive"_s, i % 7 == 0);
        payment->setValue(u"bcNo"_s, i);
        payment->setObject(u"creditorAddress"_s, address);
        if (i % 3 == 0)
            payment->setObject(u"paymentGroup"_s, groups.at(i % groups.size()));
        payment->addObject(u"tags"_s, tags.at(i % tags.size()));
    }
}

/// One document with 20,000 payments, written once for all benchmarks.
const QString &documentPath()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(u"Bench.sqlite"_s);
        auto store = *PersistentStore::open(file, benchModel());
        auto context = *ObjectContext::create(store);
        fill(*context, paymentCount);
        (void)context->save();
        return file;
    }();
    return path;
}

FetchRequest bigRequest()
{
    return {u"Payment"_s,
            Predicate::format(u"isActive = true AND NOT (paymentGroup != nil || inArchive = true) "
                              u"AND amount > %@ AND creditorAddress.name contains[cd] %@"_s,
                              Decimal(10), u"e"_s),
            {{u"executionDate"_s, false, {}}, {u"amount"_s, true, {}}, {u"title"_s, true, {}}},
            0,
            true};
}

void storeOpenAndFetch(benchmark::State &state)
{
    const QString &path = documentPath();
    for (auto _ : state) {
        auto store = *PersistentStore::open(path, benchModel());
        auto context = *ObjectContext::create(store);
        auto result = context->fetch(bigRequest());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(storeOpenAndFetch)->Unit(benchmark::kMillisecond);

void storeFetchAgain(benchmark::State &state)
{
    auto store = *PersistentStore::open(documentPath(), benchModel());
    auto context = *ObjectContext::create(store);
    (void)context->fetch(bigRequest());
    for (auto _ : state) {
        auto result = context->fetch(bigRequest());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(storeFetchAgain)->Unit(benchmark::kMillisecond);

void storeEvaluateInMemory(benchmark::State &state)
{
    auto store = *PersistentStore::open(documentPath(), benchModel());
    auto context = *ObjectContext::create(store);
    const auto all = *context->fetch({u"Payment"_s, {}, {}, 0, true});
    for (ManagedObject *payment : all)
        benchmark::DoNotOptimize(payment->object(u"creditorAddress"_s));
    const Predicate predicate = bigRequest().predicate;
    for (auto _ : state) {
        int matches = 0;
        for (const ManagedObject *payment : all)
            matches += predicate.evaluate(payment) ? 1 : 0;
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(storeEvaluateInMemory)->Unit(benchmark::kMillisecond);

void storeSaveThousandChanged(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Copy.sqlite"_s);
    (void)PersistentStore::copyFiles(documentPath(), path);
    auto store = *PersistentStore::open(path, benchModel());
    auto context = *ObjectContext::create(store);
    const auto some = *context->fetch({u"Payment"_s, {}, {}, 1000, true});
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (ManagedObject *payment : some)
            payment->setValue(u"title"_s, u"changed %1"_s.arg(round));
        auto saved = context->save();
        benchmark::DoNotOptimize(saved);
    }
}
BENCHMARK(storeSaveThousandChanged)->Unit(benchmark::kMillisecond);

void storeInsertTwentyThousand(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        auto store = *PersistentStore::open(folder.filePath(u"New.sqlite"_s), benchModel());
        auto context = *ObjectContext::create(store);
        fill(*context, paymentCount);
        auto saved = context->save();
        benchmark::DoNotOptimize(saved);
    }
}
BENCHMARK(storeInsertTwentyThousand)->Unit(benchmark::kMillisecond);

void storeLiveFetchOneChange(benchmark::State &state)
{
    auto store = *PersistentStore::open(documentPath(), benchModel());
    auto context = *ObjectContext::create(store);
    FetchedResultsController controller(context.get(),
                                        {u"Payment"_s, {}, {{u"amount"_s, true, {}}}, 0, true});
    (void)controller.performFetch();
    ManagedObject *payment = controller.fetchedObjects().at(paymentCount / 2);
    int round = 0;
    for (auto _ : state) {
        payment->setValue(u"amount"_s, QVariant::fromValue(Decimal(++round % 400)));
        context->processPendingChanges();
    }
}
BENCHMARK(storeLiveFetchOneChange)->Unit(benchmark::kMicrosecond);

void storeLookupLimitOne(benchmark::State &state)
{
    auto store = *PersistentStore::open(documentPath(), benchModel());
    auto context = *ObjectContext::create(store);
    const FetchRequest request{
        u"Payment"_s, Predicate::format(u"bcNo = %d and branchID = 0"_s, 4711), {}, 1, true};
    for (auto _ : state) {
        auto result = context->fetch(request);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(storeLookupLimitOne)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
