#include "support/benchapplication.h"
#include "support/paymentorderfixture.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <model/storedcodes.h>
#include <paymentfiles/dta/dtafile.h>
#include <paymentfiles/dta/dtaserialization.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tarnwick;

namespace {

constexpr int paymentCount = 10000;

// Ten groups of a thousand payments over a month, a mix of the kinds a firm pays in Swiss
// francs: orange slips, red slips, and bank transfers to IBANs and to older account numbers.
bench::Order makeOrder()
{
    bench::Order made = bench::makeOrderSkeleton();
    platform::ObjectContext &context = *made.context;
    DebitAccount *account = made.account;
    account->setRawFormat(2);

    PaymentsGroup *group = nullptr;
    for (int i = 0; i < paymentCount; ++i) {
        if (i % 1000 == 0) {
            group = context.insert<PaymentsGroup>(u"PaymentsGroup"_s);
            group->setInstruction(made.order);
        }
        Payment *payment = Payment::insertNew(context);
        payment->setPaymentGroup(group);
        payment->setDebitAccount(account);
        payment->setExecutionDate(QDate(2025, 2, 1 + i % 28).startOfDay());
        payment->setAmount(platform::Decimal(125));
        payment->setCurrency(u"CHF"_s);
        payment->setAccountingText(u"Lieferung ${MONTH}"_s);
        payment->setMessage(u"Rechnung %1\nFebruar"_s.arg(i));
        payment->setCreditorAddress(bench::makeAddress(context, u"Lieferant %1"_s.arg(i)));
        switch (i % 4) {
        case 0:
            payment->setRawType(rawValue(PaymentKind::isr));
            payment->setCreditorAccountID(u"01-162-8"_s);
            payment->setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s);
            break;
        case 1:
            payment->setRawType(rawValue(PaymentKind::is1));
            payment->setCreditorAccountID(u"30-38112-0"_s);
            break;
        case 2:
            // An ordinary IBAN with a creditor reference: a QR-IBAN and its QR reference have no
            // place in DTA.
            payment->setRawType(rawValue(PaymentKind::iban));
            payment->setCreditorAccountID(u"CH93 0076 2011 6238 5295 7"_s);
            payment->setReferenceNumber(u"RF18 5390 0754 7034"_s);
            break;
        default:
            payment->setRawType(rawValue(PaymentKind::iban));
            payment->setCreditorAccountID(u"123.456-78"_s);
            payment->setCreditorAgentID(u"762"_s);
            break;
        }
    }
    return made;
}

// The file as the main window makes it: the text, then its Latin-1 bytes.
void BM_WriteDTA(benchmark::State &state)
{
    bench::ensureApplication("dta_bench");
    bench::Order made = makeOrder();
    DTASerialization::Environment environment;
    environment.ibanFormats = std::make_shared<bench::SwissFormats>();
    if (const auto refused = bench::refusedPayment(*made.order, environment.ibanFormats)) {
        state.SkipWithError(refused->toStdString().c_str());
        return;
    }
    const DTASerialization writer(environment);
    for (auto _ : state) {
        auto text = writer.serialize(*made.order);
        if (!text) {
            state.SkipWithError("the order could not be written");
            break;
        }
        auto bytes = DTAFile::encoded(*text);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * paymentCount);
}
BENCHMARK(BM_WriteDTA)->Unit(benchmark::kMillisecond);

} // namespace
