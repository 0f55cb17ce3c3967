#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <model/storedcodes.h>
#include <paymentfiles/iso20022/iso20022serialization.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <rules/ibanformatsprovider.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tarnwick;

namespace {

constexpr int transactionCount = 10000;

// Contexts are QObjects that post their change notifications to an event loop.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "pain001_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *application =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(application);
}

class SwissFormats final : public IBANFormatsProvider {
public:
    std::optional<QString> format(const QString &countryCode) const override
    {
        if (countryCode.compare(u"CH"_s, Qt::CaseInsensitive) == 0)
            return u"CH2!n5!n12!c"_s;
        return std::nullopt;
    }
};

struct Order {
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::ObjectContext> context;
    PaymentInstruction *order = nullptr;
};

Address *makeAddress(platform::ObjectContext &context, const QString &name)
{
    Address *address = Address::insertNew(context);
    address->setName(name);
    address->setStreet(u"Bahnhofstrasse"_s);
    address->setBuildingNo(u"12"_s);
    address->setPostalCode(u"8001"_s);
    address->setCity(u"Zürich"_s);
    address->setCountryCode(u"CH"_s);
    return address;
}

// Ten groups of a thousand IBAN payments with QR references and messages, identifiers stored,
// as a salary and supplier run of a large firm looks.
Order makeOrder()
{
    Order made;
    made.store = *platform::PersistentStore::openInMemory(documentModel());
    made.context = std::move(*platform::ObjectContext::create(made.store));
    platform::ObjectContext &context = *made.context;

    auto *account = context.insert<DebitAccount>(u"DebitAccount"_s);
    account->setNumber(u"CH89 0023 5000 0123 4567 8"_s);
    account->setAddress(makeAddress(context, u"Muster AG"_s));
    made.order = context.insert<PaymentInstruction>(u"PaymentInstruction"_s);
    made.order->setDebitAccount(account);
    made.order->setId(u"MSG-BENCH"_s);
    made.order->setCreationDate(QDateTime(QDate(2025, 1, 31), QTime(9, 0)));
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
        payment->setCreditorAddress(makeAddress(context, u"Lieferant %1"_s.arg(i)));
    }
    return made;
}

void BM_WritePain001(benchmark::State &state)
{
    ensureApplication();
    Order made = makeOrder();
    ISO20022Serialization::Environment environment;
    environment.ibanFormats = std::make_shared<SwissFormats>();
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

} // namespace
