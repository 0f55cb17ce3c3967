#include "support/benchapplication.h"

#include <model/address.h>
#include <model/basepayment.h>
#include <model/documentmodel.h>
#include <model/searchquery.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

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

Document &document()
{
    static Document made = [] {
        bench::ensureApplication("search_predicate_bench");
        Document document;
        document.store = *platform::PersistentStore::openInMemory(documentModel());
        document.context = std::move(*platform::ObjectContext::create(document.store));
        const QStringList names = {u"Anna Meier"_s, u"Elektrizitätswerk Zürich"_s,
                                   u"Müller Holz AG"_s, u"Joanna Keller"_s, u"Swisscom"_s};
        for (int i = 0; i < paymentCount; ++i) {
            Payment *payment = Payment::insertNew(*document.context);
            payment->setSearchString(u"Rechnung %1 Miete Strom Nr. %2"_s.arg(i % 97).arg(i));
            payment->setSearchDateString(u"%1. März 2025"_s.arg(i % 28 + 1));
            Address *creditor = Address::insertNew(*document.context);
            creditor->setSearchString(names.at(i % names.size()) + u" 8000 Zürich"_s);
            payment->setCreditorAddress(creditor);
            document.payments.append(payment);
        }
        return document;
    }();
    return made;
}

// Three words typed into the payments list's search field, evaluated over every payment.
void BM_ThreeWordSearch(benchmark::State &state)
{
    const Document &made = document();
    const DefaultPredicateBuilder builder(DefaultOption::caseInsensitive, paymentSearchPredicate);
    for (auto _ : state) {
        const std::optional<platform::Predicate> predicate = builder.predicate(u"miete zür anna"_s);
        int found = 0;
        for (const Payment *payment : made.payments)
            found += predicate->evaluate(payment) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ThreeWordSearch)->Unit(benchmark::kMillisecond);

} // namespace
