#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <model/storedcodes.h>
#include <paymentfiles/dta/dtafile.h>
#include <paymentfiles/dta/dtaserialization.h>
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

constexpr int paymentCount = 10000;

// Contexts are QObjects that post their change notifications to an event loop.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "dta_bench";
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

// Ten groups of a thousand payments over a month, a mix of the kinds a firm pays in Swiss
// francs: orange slips, red slips, and bank transfers to IBANs and to older account numbers.
Order makeOrder()
{
    Order made;
    made.store = *platform::PersistentStore::openInMemory(documentModel());
    made.context = std::move(*platform::ObjectContext::create(made.store));
    platform::ObjectContext &context = *made.context;

    auto *account = context.insert<DebitAccount>(u"DebitAccount"_s);
    account->setNumber(u"CH89 0023 5000 0123 4567 8"_s);
    account->setRawFormat(2);
    account->setAddress(makeAddress(context, u"Muster AG"_s));
    made.order = context.insert<PaymentInstruction>(u"PaymentInstruction"_s);
    made.order->setDebitAccount(account);
    made.order->setCreationDate(QDateTime(QDate(2025, 1, 31), QTime(9, 0)));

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
        payment->setCreditorAddress(makeAddress(context, u"Lieferant %1"_s.arg(i)));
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
            payment->setRawType(rawValue(PaymentKind::iban));
            payment->setCreditorAccountID(u"CH44 3199 9123 0008 8901 2"_s);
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
    ensureApplication();
    Order made = makeOrder();
    DTASerialization::Environment environment;
    environment.ibanFormats = std::make_shared<SwissFormats>();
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
