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

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tarnwick;

namespace {

constexpr int paymentCount = 10000;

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
    auto store = path.isEmpty() ? platform::PersistentStore::openInMemory(documentModel())
                                : platform::PersistentStore::open(path, documentModel());
    document.store = *store;
    document.context = std::move(*platform::ObjectContext::create(document.store));
    platform::ObjectContext &context = *document.context;
    QList<DebitAccount *> accounts;
    for (int i = 0; i < 3; ++i) {
        auto *account = context.insert<DebitAccount>(u"DebitAccount"_s);
        account->setName(u"Account %1"_s.arg(i));
        account->setNumber(u"CH93007620116238529%1"_s.arg(i, 2, 10, QChar(u'0')));
        account->setRawFormat(1);
        accounts.append(account);
    }
    const QDate first(2025, 3, 1);
    for (int i = 0; i < paymentCount; ++i) {
        Payment *payment = Payment::insertNew(context);
        payment->setDebitAccount(accounts.at(i % 3));
        payment->setAmount(platform::Decimal::fromParts((i * 7919) % 100000 + 5, -2));
        payment->setCurrency(i % 5 == 0 ? u"EUR"_s : u"CHF"_s);
        payment->setExecutionDate(first.addDays(i % 20).startOfDay());
        payment->setRawType(3);
        payment->setCreditorAccountID(u"CH56 0483 5012 3456 7800 9"_s);
        payment->setAccountingText(u"Rent ${MONTH}"_s);
        Address *address = Address::insertNew(context);
        address->setName(u"Creditor %1"_s.arg(i % 500));
        address->setPostalCode(u"8001"_s);
        address->setCity(u"Zürich"_s);
        address->setCountryCode(u"CH"_s);
        payment->setCreditorAddress(address);
        document.payments.append(payment);
    }
    return document;
}

void BM_MakePaymentInstructions(benchmark::State &state)
{
    bench::ensureApplication("model_bench");
    for (auto _ : state) {
        state.PauseTiming();
        // The payments lie stored in the document, as when the user picks them in the list.
        Document document = makeDocument({});
        (void)document.context->save();
        document.context->processPendingChanges();
        state.ResumeTiming();
        const auto orders = makePaymentInstructions(document.payments, *document.context, false);
        benchmark::DoNotOptimize(orders.size());
        state.PauseTiming();
        document.context.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MakePaymentInstructions)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveWithSearchTexts(benchmark::State &state)
{
    bench::ensureApplication("model_bench");
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        Document document = makeDocument(folder.filePath(u"Bench.sqlite"_s));
        ManagedObjectContextObserver observer(document.context.get());
        state.ResumeTiming();
        const auto saved = document.context->save();
        benchmark::DoNotOptimize(saved.has_value());
        state.PauseTiming();
        document.context.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveWithSearchTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
