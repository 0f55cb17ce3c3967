/*
 * Times an object store against SQLite's C API doing matching work: a compound fetch, a lookup of
 * one row, a bulk insert and a save of a thousand changed rows. The fetching benchmarks open one
 * shared document that is filled on first use, while those that save work on a copy or a new file,
 * so the shared rows stay the same from one benchmark to the next. The raw side uses the tables
 * the store creates, so its SQL has to follow the model defined here. The paired benchmarks hand
 * one lambda per side to a common runner, which times both within each iteration and reports the
 * median of their ratios.
 */
#include <platform/decimal.h>
#include <platform/store/fetchedresultscontroller.h>
#include <platform/store/objectcontext.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tarnwick::platform;

namespace {

// Sizes the shared document and both insert benchmarks, and gives the live fetch its middle index.
// While it stays at or below 50,000, the i % 50000 in the amounts does not wrap and each payment
// has an amount of its own.
constexpr int paymentCount = 20000;

// Built once, on the first call, and then shared by each store that is opened, so building the
// model costs time only in that first call.
std::shared_ptr<const ManagedObjectModel> benchModel()
{
    static const auto model = [] {
        ModelBuilder builder(u"Bench"_s, u"1"_s);
        // The raw inserts write Z_ENT as 1 for Payment, 2 for Address, 3 for Tag and 4 for Group,
        // which is the order of declaration here. Whoever reorders, adds or renames entities or
        // attributes must bring the raw SQL into line.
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
        // The payments of a group are ordered, which is why the raw insert also fills a position
        // column, Z_ORD_paymentGroup, next to the group's key.
        builder.entity(u"Group"_s)
            .attribute(u"name"_s, AttributeType::String)
            .toMany(u"payments"_s, u"Payment"_s, u"paymentGroup"_s, DeleteRule::Nullify,
                    Ordering::Ordered);
        return *builder.build();
    }();
    return model;
}

// Each of the five names holds a plain "e" besides any accented one, so the contains test of the
// big request and the LIKE of the raw query both let every address through and agree on the rows.
const QStringList names = {u"Élise Müller"_s, u"Hans Meier"_s, u"Zoë Keller"_s, u"Peter Frei"_s,
                           u"Anna Weber"_s};

// Inserts the objects without saving; the caller decides when to save. The values depend on the
// index alone, so each run gets the same data, and the raw insert repeats the same formulas.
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
        // Only 500 different hours occur, so 20,000 payments share each date in groups of 40. That
        // gives the second sort key, the amount, real work within each date.
        payment->setValue(u"executionDate"_s, start.addSecs(3600 * (i % 500)));
        // The three remainders decide what the big request keeps. Payment 1 is active, not
        // archived and without a group; payment 10 is inactive, 7 is archived and 3 has a group,
        // so each of those three is dropped.
        payment->setValue(u"isActive"_s, i % 10 != 0);
        payment->setValue(u"inArchive"_s, i % 7 == 0);
        // The index itself makes this value unique, so the lookup of 4711 has exactly one match.
        // The branchID is not set here and keeps its default of 0, which that lookup also asks
        // for.
        payment->setValue(u"bcNo"_s, i);
        payment->setObject(u"creditorAddress"_s, address);
        if (i % 3 == 0)
            payment->setObject(u"paymentGroup"_s, groups.at(i % groups.size()));
        // Payments take the 20 tags in turn, so with 20,000 payments each tag ends up with 1,000
        // of them.
        payment->addObject(u"tags"_s, tags.at(i % tags.size()));
    }
}

/// One document with 20,000 payments, written once for all benchmarks.
const QString &documentPath()
{
    // Static, so the folder outlasts every benchmark and is removed only at exit. It is declared
    // before the path because the path's initializer uses it.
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

// The request is built anew on each call, so a benchmark that calls this inside its loop also
// times the parsing of the predicate. The raw query must be changed together with this one, or the
// two sides no longer fetch the same rows.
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
    // Asking for the path before the loop keeps the filling of the document out of the first
    // iteration.
    const QString &path = documentPath();
    for (auto _ : state) {
        // Store, context and result are locals of the iteration, so letting them go is part of the
        // measured time, just as the raw peer's time includes finalizing and closing.
        auto store = *PersistentStore::open(path, benchModel());
        auto context = *ObjectContext::create(store);
        auto result = context->fetch(bigRequest());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(storeOpenAndFetch)->Unit(benchmark::kMillisecond);

void storeFetchAgain(benchmark::State &state)
{
    // Store and context stay open for the whole loop, and one fetch runs before it, so the extra
    // cost of a first fetch on a new context is not measured.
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
    // Fetches the payments with neither a predicate nor a sort order; reading each creditorAddress
    // afterwards follows the link once before timing starts. The loop below then measures the
    // predicate rather than the loading of addresses.
    const auto all = *context->fetch({u"Payment"_s, {}, {}, 0, true});
    for (ManagedObject *payment : all)
        benchmark::DoNotOptimize(payment->object(u"creditorAddress"_s));
    // Taken out of the request once, so that the loop does not parse the format again for each
    // pass.
    const Predicate predicate = bigRequest().predicate;
    for (auto _ : state) {
        int matches = 0;
        for (const ManagedObject *payment : all)
            matches += predicate.evaluate(payment) ? 1 : 0;
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(storeEvaluateInMemory)->Unit(benchmark::kMillisecond);

/// The first evaluation over freshly fetched objects, whose addresses are not loaded yet.
void storeEvaluateInMemoryCold(benchmark::State &state)
{
    auto store = *PersistentStore::open(documentPath(), benchModel());
    const Predicate predicate = bigRequest().predicate;
    for (auto _ : state) {
        state.PauseTiming();
        // A new context is needed for each iteration, because one pass of the predicate loads the
        // addresses and a second pass over the same objects would no longer be cold.
        auto context = *ObjectContext::create(store);
        const auto all = *context->fetch({u"Payment"_s, {}, {}, 0, true});
        state.ResumeTiming();
        int matches = 0;
        for (const ManagedObject *payment : all)
            matches += predicate.evaluate(payment) ? 1 : 0;
        benchmark::DoNotOptimize(matches);
        state.PauseTiming();
        // Dropped by hand while the timer is paused; left to the end of the scope, the context
        // would be destroyed after timing had resumed. The pointers in the list must not be used
        // after this.
        context.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(storeEvaluateInMemoryCold)->Unit(benchmark::kMillisecond);

void storeSaveThousandChanged(benchmark::State &state)
{
    // Saving changes rows, so this works on a copy and leaves the shared document as the other
    // benchmarks expect it. The folder is declared first and thus removed last, after context and
    // store are gone.
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Copy.sqlite"_s);
    (void)PersistentStore::copyFiles(documentPath(), path);
    auto store = *PersistentStore::open(path, benchModel());
    auto context = *ObjectContext::create(store);
    const auto some = *context->fetch({u"Payment"_s, {}, {}, 1000, true});
    int round = 0;
    for (auto _ : state) {
        // The round number gives each pass a title the rows do not hold yet, so that each save has
        // a thousand changes to write.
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
        // Each iteration starts from a new, empty document. Making the folder, opening the store,
        // filling the context and saving all count towards the time.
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
    // The controller gets a bare pointer to the context, so it is declared after the context and
    // destroyed before it. Its list is sorted by amount, the very attribute the loop changes, so a
    // change can move the payment within the list.
    FetchedResultsController controller(context.get(),
                                        {u"Payment"_s, {}, {{u"amount"_s, true, {}}}, 0, true});
    (void)controller.performFetch();
    ManagedObject *payment = controller.fetchedObjects().at(paymentCount / 2);
    int round = 0;
    for (auto _ : state) {
        // Successive values always differ: 1, 2 and so on to 399, then 0, then 1 again. Each round
        // is therefore a real change. Nothing is saved here, so the shared document keeps its
        // amounts.
        payment->setValue(u"amount"_s, QVariant::fromValue(Decimal(++round % 400)));
        context->processPendingChanges();
    }
}
BENCHMARK(storeLiveFetchOneChange)->Unit(benchmark::kMicrosecond);

void storeLookupLimitOne(benchmark::State &state)
{
    auto store = *PersistentStore::open(documentPath(), benchModel());
    auto context = *ObjectContext::create(store);
    // Built once outside the loop, so only the fetch is timed and not the parsing of the
    // predicate.
    const FetchRequest request{
        u"Payment"_s, Predicate::format(u"bcNo = %d and branchID = 0"_s, 4711), {}, 1, true};
    for (auto _ : state) {
        auto result = context->fetch(request);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(storeLookupLimitOne)->Unit(benchmark::kMicrosecond);

// The peers: the same work through SQLite's C API, rows read into plain values.

struct RawPayment {
    qint64 key = 0;
    std::string title;
    // Kept as the column's text and not turned into a number. The raw query casts it to REAL
    // wherever it compares or sorts, since as text "100.5" would come before "20".
    std::string amount;
    qint64 executionDate = 0;
    bool isActive = false;
    bool inArchive = false;
    qint64 bcNo = 0;
    qint64 branchID = 0;
    qint64 creditorAddress = 0;
    // SQLite hands out 0 for a NULL integer column, so 0 stands for a payment without a group; the
    // keys the raw insert gives to groups start at 1.
    qint64 paymentGroup = 0;
};

// Copies the column, because SQLite's pointer is valid only until the statement steps on or is
// reset. The text is asked for before its length, so that the length is that of the UTF-8 form.
// NULL comes back as an empty string.
std::string text(sqlite3_stmt *statement, int column)
{
    const auto *bytes = sqlite3_column_text(statement, column);
    return bytes ? std::string(reinterpret_cast<const char *>(bytes),
                               std::size_t(sqlite3_column_bytes(statement, column)))
                 : std::string();
}

// Reads by position, so the numbers here must follow the order of rawColumns. The statement has to
// stand on a row when this is called.
RawPayment rawPayment(sqlite3_stmt *statement)
{
    RawPayment payment;
    payment.key = sqlite3_column_int64(statement, 0);
    payment.title = text(statement, 1);
    payment.amount = text(statement, 2);
    payment.executionDate = sqlite3_column_int64(statement, 3);
    payment.isActive = sqlite3_column_int(statement, 4) != 0;
    payment.inArchive = sqlite3_column_int(statement, 5) != 0;
    payment.bcNo = sqlite3_column_int64(statement, 6);
    payment.branchID = sqlite3_column_int64(statement, 7);
    payment.creditorAddress = sqlite3_column_int64(statement, 8);
    payment.paymentGroup = sqlite3_column_int64(statement, 9);
    return payment;
}

// Shared by the big query and the lookup; both must name the Payment table p for these columns to
// resolve.
constexpr const char *rawColumns = "p.Z_PK, p.title, p.amount, p.executionDate, p.isActive, "
                                   "p.inArchive, p.bcNo, p.branchID, p.creditorAddress, "
                                   "p.paymentGroup";

/// The compound fetch in plain SQL; LIKE stands in for the case- and accent-blind search.
const std::string rawFetchSql =
    std::string("SELECT ") + rawColumns +
    " FROM Payment p LEFT JOIN Address a ON a.Z_PK = p.creditorAddress WHERE p.isActive = 1 AND "
    "NOT (p.paymentGroup IS NOT NULL OR p.inArchive = 1) AND CAST(p.amount AS REAL) > 10 AND "
    "a.name LIKE '%e%' ORDER BY p.executionDate DESC, CAST(p.amount AS REAL), p.title";

// Runs a prepared statement to its end and copies each row. Any result other than a row ends the
// loop, and the reset makes the statement ready for the next run while keeping its bound values.
std::vector<RawPayment> rawRun(sqlite3_stmt *statement)
{
    std::vector<RawPayment> payments;
    while (sqlite3_step(statement) == SQLITE_ROW)
        payments.push_back(rawPayment(statement));
    sqlite3_reset(statement);
    return payments;
}

void rawOpenAndFetch(benchmark::State &state)
{
    const QByteArray path = documentPath().toUtf8();
    for (auto _ : state) {
        sqlite3 *database = nullptr;
        sqlite3_open_v2(path.constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(database, rawFetchSql.c_str(), -1, &statement, nullptr);
        auto payments = rawRun(statement);
        benchmark::DoNotOptimize(payments);
        // Statements are finalized before the connection is closed, because sqlite3_close refuses
        // to close a connection that still has any.
        sqlite3_finalize(statement);
        sqlite3_close(database);
    }
}
BENCHMARK(rawOpenAndFetch)->Unit(benchmark::kMillisecond);

void rawFetchAgain(benchmark::State &state)
{
    sqlite3 *database = nullptr;
    sqlite3_open_v2(documentPath().toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *statement = nullptr;
    // Prepared once and run once before timing, so the loop measures neither the compiling of the
    // SQL nor the first reading of pages into the connection's cache.
    sqlite3_prepare_v2(database, rawFetchSql.c_str(), -1, &statement, nullptr);
    (void)rawRun(statement);
    for (auto _ : state) {
        auto payments = rawRun(statement);
        benchmark::DoNotOptimize(payments);
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
}
BENCHMARK(rawFetchAgain)->Unit(benchmark::kMillisecond);

void rawInsertTwentyThousand(benchmark::State &state)
{
    // Without the reset after each step, SQLite would reject the next binding to the same
    // statement.
    const auto run = [](sqlite3_stmt *statement) {
        sqlite3_step(statement);
        sqlite3_reset(statement);
    };
    for (auto _ : state) {
        // Making the folder and the tables is not timed. The store that creates the schema is a
        // temporary, let go at the end of its statement, before the raw connection opens the file.
        state.PauseTiming();
        QTemporaryDir folder;
        const QString path = folder.filePath(u"New.sqlite"_s);
        // The schema as the store makes it.
        (void)PersistentStore::open(path, benchModel());
        state.ResumeTiming();
        sqlite3 *database = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
        // Set before the transaction starts, because SQLite does not let these settings change
        // inside one.
        sqlite3_exec(database, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr,
                     nullptr, nullptr);
        // One transaction holds all the inserts. Without it, each row would be committed and
        // synced to disk on its own.
        sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *tag = nullptr;
        sqlite3_prepare_v2(database, "INSERT INTO Tag (Z_PK, Z_ENT, stringValue) VALUES (?, 3, ?)",
                           -1, &tag, nullptr);
        for (int i = 0; i < 20; ++i) {
            const std::string value = "tag " + std::to_string(i);
            // Keys start at 1, so the tag with index i has the key i + 1; the join rows below
            // count on that.
            sqlite3_bind_int64(tag, 1, i + 1);
            sqlite3_bind_text(tag, 2, value.c_str(), -1, SQLITE_TRANSIENT);
            run(tag);
        }
        sqlite3_stmt *group = nullptr;
        // The table name is quoted because GROUP is a keyword in SQL.
        sqlite3_prepare_v2(database, "INSERT INTO \"Group\" (Z_PK, Z_ENT) VALUES (?, 4)", -1,
                           &group, nullptr);
        for (int i = 0; i < 100; ++i) {
            sqlite3_bind_int64(group, 1, i + 1);
            run(group);
        }
        sqlite3_stmt *address = nullptr;
        sqlite3_prepare_v2(database, "INSERT INTO Address (Z_PK, Z_ENT, name) VALUES (?, 2, ?)", -1,
                           &address, nullptr);
        sqlite3_stmt *payment = nullptr;
        sqlite3_prepare_v2(database,
                           "INSERT INTO Payment (Z_PK, Z_ENT, title, amount, executionDate, "
                           "isActive, inArchive, bcNo, branchID, creditorAddress, paymentGroup, "
                           "Z_ORD_paymentGroup) VALUES (?, 1, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)",
                           -1, &payment, nullptr);
        sqlite3_stmt *join = nullptr;
        sqlite3_prepare_v2(database,
                           "INSERT INTO Z_Payment_tags (Z_SRC, Z_DST, Z_POS) VALUES (?, ?, 0)", -1,
                           &join, nullptr);
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC);
        for (int i = 0; i < paymentCount; ++i) {
            const std::string name =
                (names.at(i % names.size()) + QString::number(i)).toStdString();
            sqlite3_bind_int64(address, 1, i + 1);
            sqlite3_bind_text(address, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            run(address);
            const std::string title = "Payment " + std::to_string(i % 997);
            const std::string amount = Decimal::fromParts(i % 50000, -2).toString().toStdString();
            sqlite3_bind_int64(payment, 1, i + 1);
            sqlite3_bind_text(payment, 2, title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(payment, 3, amount.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(payment, 4, start.addSecs(3600 * (i % 500)).toMSecsSinceEpoch());
            sqlite3_bind_int(payment, 5, i % 10 != 0);
            sqlite3_bind_int(payment, 6, i % 7 == 0);
            sqlite3_bind_int64(payment, 7, i);
            // The address inserted just before in this same turn has the key i + 1 too.
            sqlite3_bind_int64(payment, 8, i + 1);
            if (i % 3 == 0) {
                sqlite3_bind_int64(payment, 9, i % 100 + 1);
                // This is the payment's position in its group. A payment has a group if its index
                // divides by 3, and the group repeats every 100, so a group's next member comes
                // 300 later: indexes 0, 300 and 600 all go to group key 1, at positions 0, 1 and
                // 2.
                sqlite3_bind_int64(payment, 10, i / 300);
            }
            run(payment);
            // A reset keeps the bound values, so without this payment 1 would inherit the group
            // and position of payment 0. Cleared parameters are written as NULL.
            sqlite3_clear_bindings(payment);
            sqlite3_bind_int64(join, 1, i + 1);
            // For index 25 the join row links payment key 26 to tag key 6.
            sqlite3_bind_int64(join, 2, i % 20 + 1);
            run(join);
        }
        sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
        for (sqlite3_stmt *statement : {tag, group, address, payment, join})
            sqlite3_finalize(statement);
        sqlite3_close(database);
    }
}
BENCHMARK(rawInsertTwentyThousand)->Unit(benchmark::kMillisecond);

void rawLookupLimitOne(benchmark::State &state)
{
    sqlite3 *database = nullptr;
    sqlite3_open_v2(documentPath().toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(
        database,
        (std::string("SELECT ") + rawColumns +
         " FROM Payment p WHERE p.Z_ENT = 1 AND p.bcNo = ? AND p.branchID = 0 LIMIT 1")
            .c_str(),
        -1, &statement, nullptr);
    for (auto _ : state) {
        // Binding again is allowed because rawRun has reset the statement; the compiled SQL is
        // used again for each lookup.
        sqlite3_bind_int64(statement, 1, 4711);
        auto payments = rawRun(statement);
        benchmark::DoNotOptimize(payments);
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
}
BENCHMARK(rawLookupLimitOne)->Unit(benchmark::kMicrosecond);

// Side by side: on this shared machine a core runs the same work at one speed for a while and then
// markedly slower, so each iteration runs both sides one after the other, the first side taking
// turns, and the ratio reported is the median of the iterations' ratios.

double pairedMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template<class Ours, class Peer>
void runPaired(benchmark::State &state, const Ours &ours, const Peer &peer)
{
    std::vector<double> ourTimes;
    std::vector<double> peerTimes;
    std::vector<double> ratios;
    // Gives milliseconds on a clock that never goes backwards. Whatever the work destroys on
    // returning is included.
    const auto timed = [](const auto &work) {
        const auto started = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    };
    bool oursFirst = true;
    for (auto _ : state) {
        double ourTime = 0;
        double peerTime = 0;
        if (oursFirst) {
            ourTime = timed(ours);
            peerTime = timed(peer);
        } else {
            peerTime = timed(peer);
            ourTime = timed(ours);
        }
        oursFirst = !oursFirst;
        // The library expects seconds, hence the division. With 12 ms for ours and 8 ms for the
        // peer, the iteration counts as 0.020 s and the ratio is 1.5; below 1 our side was faster.
        state.SetIterationTime((ourTime + peerTime) / 1000.0);
        ourTimes.push_back(ourTime);
        peerTimes.push_back(peerTime);
        ratios.push_back(ourTime / peerTime);
    }
    state.counters["ours_ms"] = pairedMedian(ourTimes);
    state.counters["raw_ms"] = pairedMedian(peerTimes);
    // This can differ from ours_ms divided by raw_ms, because the two medians may come from
    // different iterations.
    state.counters["ratio"] = pairedMedian(ratios);
}

void storeOpenAndFetchPaired(benchmark::State &state)
{
    const QString &path = documentPath();
    const QByteArray rawPath = path.toUtf8();
    runPaired(
        state,
        [&path] {
            // Both lambdas open, fetch and close inside the timed call, so each side pays for its
            // own setup and teardown.
            auto store = *PersistentStore::open(path, benchModel());
            auto context = *ObjectContext::create(store);
            auto result = context->fetch(bigRequest());
            benchmark::DoNotOptimize(result);
        },
        [&rawPath] {
            sqlite3 *database = nullptr;
            sqlite3_open_v2(rawPath.constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(database, rawFetchSql.c_str(), -1, &statement, nullptr);
            auto payments = rawRun(statement);
            benchmark::DoNotOptimize(payments);
            sqlite3_finalize(statement);
            sqlite3_close(database);
        });
}
// UseManualTime makes the library take the times the runner sets. The odd count of 21 makes each
// median a value that was really measured.
BENCHMARK(storeOpenAndFetchPaired)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// A thousand payments of the document get a new title and are saved, against the same updates
// through SQLite's C API in one transaction, each side on a copy of its own, with the journal and
// the syncing the store uses for a document. Each side counts its own rounds: SQLite leaves a row
// whose new record equals the old one unwritten, so a side that wrote the other side's last
// title again would save nothing and sync nothing. Each side makes the round's title once: the
// text is the caller's, not the store's, and making it a thousand times measured QString::arg.
void storeSaveThousandChangedPaired(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString ourPath = folder.filePath(u"Ours.sqlite"_s);
    const QString rawPath = folder.filePath(u"Raw.sqlite"_s);
    (void)PersistentStore::copyFiles(documentPath(), ourPath);
    (void)PersistentStore::copyFiles(documentPath(), rawPath);
    auto store = *PersistentStore::open(ourPath, benchModel());
    auto context = *ObjectContext::create(store);
    const auto some = *context->fetch({u"Payment"_s, {}, {}, 1000, true});
    // Both copies come from the same document, so these keys name the same thousand rows in the
    // raw file. They are collected before timing.
    std::vector<qint64> keys;
    for (ManagedObject *payment : some)
        keys.push_back(payment->objectId().primaryKey);
    sqlite3 *database = nullptr;
    sqlite3_open_v2(rawPath.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(database, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(database, "UPDATE Payment SET title = ? WHERE Z_PK = ?", -1, &update,
                       nullptr);
    int ourRound = 0;
    int rawRound = 0;
    runPaired(
        state,
        [&] {
            const QString title = u"changed %1"_s.arg(++ourRound);
            for (ManagedObject *payment : some)
                payment->setValue(u"title"_s, title);
            auto saved = context->save();
            benchmark::DoNotOptimize(saved);
        },
        [&] {
            // The transaction makes the thousand updates one commit, as the other side has one
            // save.
            sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const std::string title = "changed " + std::to_string(++rawRound);
            for (const qint64 key : keys) {
                sqlite3_bind_text(update, 1, title.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(update, 2, key);
                sqlite3_step(update);
                sqlite3_reset(update);
            }
            sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
        });
    sqlite3_finalize(update);
    sqlite3_close(database);
}
BENCHMARK(storeSaveThousandChangedPaired)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);

} // namespace

int main(int argc, char **argv)
{
    // The application object is created before any benchmark runs and outlives them all; the
    // registrations above only list the functions, which run from RunSpecifiedBenchmarks.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
