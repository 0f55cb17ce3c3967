/*
 * Measures three costs of the payment model: making payment instructions, saving a newly filled
 * document to a file, and opening a large stored one. The first two build a Document of ten
 * thousand payments anew in each iteration while the clock is paused, so each timed call meets
 * untouched data. The third reads a file that is written once per process, and besides time it
 * reports memory per payment, taken from malloc's statistics and from /proc. In all three, the
 * context is let go before the store beneath it, and that teardown happens with the clock paused.
 */
#include "support/benchapplication.h"

#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/managedobjectcontextobserver.h>
#include <model/paymentinstructions.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tarnwick;

namespace {

constexpr int paymentCount = 10000;

// Members are destroyed in reverse order, so the context ends before the store. The payment
// pointers are not owned by this struct.
struct Document {
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::ObjectContext> context;
    QList<Payment *> payments;
};

// Ten thousand payments of three accounts over twenty days in two currencies, as a busy
// month of a firm's payments looks.
Document makeDocument(const QString &path)
{
    Document document;
    // An empty path selects a store in memory; any other path opens a store in that file.
    auto store = path.isEmpty() ? platform::PersistentStore::openInMemory(documentModel())
                                : platform::PersistentStore::open(path, documentModel());
    document.store = *store;
    document.context = std::move(*platform::ObjectContext::create(document.store));
    platform::ObjectContext &context = *document.context;
    QList<DebitAccount *> accounts;
    for (int i = 0; i < 3; ++i) {
        auto *account = context.insert<DebitAccount>(u"DebitAccount"_s);
        account->setName(u"Account %1"_s.arg(i));
        // The index is padded with zeros to two digits, so account 1 gets the number
        // CH9300762011623852901.
        account->setNumber(u"CH93007620116238529%1"_s.arg(i, 2, 10, QChar(u'0')));
        account->setRawFormat(1);
        accounts.append(account);
    }
    const QDate first(2025, 3, 1);
    for (int i = 0; i < paymentCount; ++i) {
        Payment *payment = Payment::insertNew(context);
        payment->setDebitAccount(accounts.at(i % 3));
        // 7919 shares no factor with 100000, so all ten thousand first arguments differ; i = 13
        // gives 102947 % 100000 + 5 = 2952. The added 5 keeps the first payment's amount from
        // being zero. The largest product, 9999 * 7919, still fits an int.
        payment->setAmount(platform::Decimal::fromParts((i * 7919) % 100000 + 5, -2));
        payment->setCurrency(i % 5 == 0 ? u"EUR"_s : u"CHF"_s);
        // Day and account together give 60 combinations. The currency adds none, because 5 divides
        // 20: a day offset of 0, 5, 10 or 15 is wholly EUR, and the other days are wholly CHF.
        payment->setExecutionDate(first.addDays(i % 20).startOfDay());
        payment->setRawType(3);
        payment->setCreditorAccountID(u"CH56 0483 5012 3456 7800 9"_s);
        payment->setAccountingText(u"Rent ${MONTH}"_s);
        Address *address = Address::insertNew(context);
        // Names repeat after 500 payments, so twenty payments share each name, yet every payment
        // has an Address object of its own.
        address->setName(u"Creditor %1"_s.arg(i % 500));
        address->setPostalCode(u"8001"_s);
        address->setCity(u"Zürich"_s);
        address->setCountryCode(u"CH"_s);
        payment->setCreditorAddress(address);
        document.payments.append(payment);
    }
    return document;
}

// Only makePaymentInstructions is timed. It is handed the context itself, which it may change, so
// each iteration starts from a document of its own.
void BM_MakePaymentInstructions(benchmark::State &state)
{
    bench::ensureApplication("model_bench");
    for (auto _ : state) {
        state.PauseTiming();
        // The payments lie stored in the document, as when the user picks them in the list.
        Document document = makeDocument({});
        (void)document.context->save();
        // Handles what the inserts and the save left pending while the clock is still paused, so
        // the timed call does not pay for it.
        document.context->processPendingChanges();
        state.ResumeTiming();
        const auto orders = makePaymentInstructions(document.payments, *document.context, false);
        benchmark::DoNotOptimize(orders.size());
        state.PauseTiming();
        // Destroying the context of ten thousand payments is kept out of the measured time.
        document.context.reset();
        state.ResumeTiming();
    }
}
// The count is fixed because the library would otherwise choose it from the timed part alone, and
// the paused building of each document could make the run very long.
BENCHMARK(BM_MakePaymentInstructions)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveWithSearchTexts(benchmark::State &state)
{
    bench::ensureApplication("model_bench");
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the document, so the folder is removed only after the document has let
        // go of its store.
        QTemporaryDir folder;
        Document document = makeDocument(folder.filePath(u"Bench.sqlite"_s));
        // Attached once the objects are made but before the save, so the timed save runs with the
        // observer in place.
        ManagedObjectContextObserver observer(document.context.get());
        state.ResumeTiming();
        // makeDocument saves nothing itself, so this one call has all the payments, their
        // addresses and the three accounts to write.
        const auto saved = document.context->save();
        benchmark::DoNotOptimize(saved.has_value());
        state.PauseTiming();
        document.context.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveWithSearchTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

/// A document of 100,000 payments, each to an address of its own, written once for the run.
const QString &largeDocumentPath()
{
    // Both statics last until the process ends, so the file outlives every call. The path is
    // worked out on the first call only, and a failure is remembered too: later calls get the same
    // empty string without another try.
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(u"Large.sqlite"_s);
        auto store = platform::PersistentStore::open(file, documentModel());
        if (!store)
            return QString();
        auto context = platform::ObjectContext::create(*store);
        if (!context)
            return QString();
        platform::ObjectContext &objects = **context;
        auto *account = objects.insert<DebitAccount>(u"DebitAccount"_s);
        account->setNumber(u"CH9300762011623852957"_s);
        account->setRawFormat(1);
        const QDate first(2027, 2, 3);
        for (int i = 0; i < 100000; ++i) {
            Address *address = Address::insertNew(objects);
            address->setName(u"Lieferant %1"_s.arg(i));
            address->setStreet(u"Bahnhofstrasse"_s);
            address->setPostalCode(u"8001"_s);
            address->setCity(u"Zürich"_s);
            address->setCountryCode(u"CH"_s);
            Payment *payment = Payment::insertNew(objects);
            payment->setDebitAccount(account);
            payment->setAmount(platform::Decimal(100 + i % 900));
            payment->setCurrency(u"CHF"_s);
            payment->setCreditorAccountID(u"CH44 3199 9123 0008 8901 2"_s);
            payment->setMessage(u"Rechnung %1"_s.arg(i));
            // The dates cover 60 days, from 3 February to 3 April 2027.
            payment->setExecutionDate(first.addDays(i % 60).startOfDay());
            payment->setCreditorAddress(address);
        }
        // The path is handed out only when the save succeeded; the context and then the store are
        // gone by the time the caller has it.
        return objects.save() ? file : QString();
    }();
    return path;
}

/// Bytes of the heap in use.
double heapInUse()
{
    // Counts what malloc has handed out from its arenas; large blocks that it maps singly are
    // counted in another field.
    return double(mallinfo2().uordblks);
}

/// The resident memory of this process, in bytes.
double residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident size in pages: 2500 pages of 4096 bytes give
    // 10,240,000. An unreadable or short file gives 0.
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

// Opening a document of 100,000 payments as far as its payments: the store opened and every
// payment made an object. The counters give what the open payments hold per payment, in the
// heap and in resident memory (the first iteration's growth, before freed memory is reused).
void BM_OpenDocumentOf100000Payments(benchmark::State &state)
{
    bench::ensureApplication("model_bench");
    // Writing the large document happens here, on first use, before the loop and so outside the
    // timing.
    const QString &path = largeDocumentPath();
    if (path.isEmpty()) {
        state.SkipWithError("the document could not be written");
        return;
    }
    double heapPerPayment = 0;
    double residentPerPayment = 0;
    // Kept past the timing: their end is not part of opening.
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::ObjectContext> context;
    for (auto _ : state) {
        state.PauseTiming();
        // Frees the previous iteration's objects, context before store, and returns free heap
        // pages to the system, so that the readings below start from a low level.
        context.reset();
        store.reset();
        malloc_trim(0);
        const double heapBefore = heapInUse();
        const double residentBefore = residentBytes();
        state.ResumeTiming();
        store = *platform::PersistentStore::open(path, documentModel());
        context = std::move(*platform::ObjectContext::create(store));
        // Without a predicate the request asks for every Payment in the store, which the count
        // check below relies on.
        platform::FetchRequest request;
        request.entityName = u"Payment"_s;
        const auto payments = context->fetch(request);
        state.PauseTiming();
        if (!payments || payments->size() != 100000) {
            state.SkipWithError("the payments were not read");
            return;
        }
        const double count = double(payments->size());
        // Each iteration overwrites the heap figure, so the last one is reported. A growth of
        // 50,000,000 bytes would give 500 per payment.
        heapPerPayment = (heapInUse() - heapBefore) / count;
        if (residentPerPayment == 0)
            residentPerPayment = (residentBytes() - residentBefore) / count;
        state.ResumeTiming();
    }
    state.counters["heap_B_per_payment"] = heapPerPayment;
    state.counters["resident_B_per_payment"] = residentPerPayment;
}
BENCHMARK(BM_OpenDocumentOf100000Payments)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
