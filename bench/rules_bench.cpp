#include <rules/paymentviewmodel.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/masterdatamodel.h>
#include <model/paymentinstructions.h>
#include <paymentfiles/instructionfilewriter.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <rules/codelineparser.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/ibanformatter.h>
#include <rules/ibanvalidator.h>
#include <rules/masterdatacontext.h>
#include <rules/paymentchecklookups.h>
#include <rules/paymentvalidator.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Formats held in memory: measures the validator itself, without a store behind it.
class MemoryFormats final : public tarnwick::IBANFormatsProvider {
public:
    std::optional<QString> format(const QString &countryCode) const override
    {
        static const QHash<QString, QString> formats = {
            {u"ch"_s, u"CH2!n5!n12!c"_s},
            {u"li"_s, u"LI2!n5!n12!c"_s},
            {u"de"_s, u"DE2!n8!n10!n"_s},
            {u"gb"_s, u"GB2!n4!a6!n8!n"_s},
        };
        const auto found = formats.constFind(countryCode.toLower());
        return found == formats.cend() ? std::nullopt : std::optional<QString>(*found);
    }
};

const QStringList ibans = {u"CH9300762011623852957"_s, u"DE89370400440532013000"_s,
                           u"GB29NWBK60161331926819"_s, u"CH9400762011623852957"_s,
                           u"LI1008800000020176306"_s};

// A validator as the entry fields use it: the country's format fetched from the master-data
// store on every call, among the formats of 80 countries.
void BM_IBANValidator(benchmark::State &state)
{
    auto store = tarnwick::platform::PersistentStore::openInMemory(tarnwick::masterDataModel());
    if (!store) {
        state.SkipWithError("no store");
        return;
    }
    auto context = tarnwick::platform::ObjectContext::create(*store);
    if (!context) {
        state.SkipWithError("no context");
        return;
    }
    const MemoryFormats known;
    for (char16_t first = u'A'; first <= u'H'; ++first) {
        for (char16_t second = u'A'; second <= u'J'; ++second) {
            const QString country = QString(QChar(first)) + QChar(second);
            auto *row = (*context)->insertObject(u"IBANFormat"_s);
            row->setValue(u"countryCode"_s, country);
            row->setValue(u"format"_s, known.format(country).value_or(country + u"2!n16!c"_s));
        }
    }
    auto *liechtenstein = (*context)->insertObject(u"IBANFormat"_s);
    liechtenstein->setValue(u"countryCode"_s, u"li"_s);
    liechtenstein->setValue(u"format"_s, *known.format(u"LI"_s));
    if (!(*context)->save()) {
        state.SkipWithError("not saved");
        return;
    }
    const tarnwick::IBANValidator validator(
        {}, std::make_shared<tarnwick::ExternalDataIBANFormatsProvider>(context->get()));
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(validator.validate(ibans[i++ % ibans.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IBANValidator);

void BM_IBANValidatorInMemory(benchmark::State &state)
{
    const tarnwick::IBANValidator validator({}, std::make_shared<MemoryFormats>());
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(validator.validate(ibans[i++ % ibans.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IBANValidatorInMemory);

void BM_IBANTyping(benchmark::State &state)
{
    const tarnwick::IBANFormatter formatter({}, std::make_shared<MemoryFormats>());
    const QString original = u"CH93 0076 2011 6238 5295"_s;
    const QString proposed = u"CH93 0076 2011 6238 5295 7"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            formatter.isPartialEditValid(proposed, {26, 0}, original, {24, 0}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IBANTyping);

void BM_CodeLineParser(benchmark::State &state)
{
    const auto formats = std::make_shared<MemoryFormats>();
    const QStringList lines = {u"0100000100505>210000000003139471430009017+ 010001628>"_s,
                               u"010001628>"_s, u"CH93 0076 2011 6238 5295 7"_s,
                               u"DE89 3704 0044 0532 0130 00"_s};
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tarnwick::CodeLineParser::parse(lines[i++ % lines.size()], formats));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CodeLineParser);

/// A document of 10,000 stored payments of every type, a third of them red slips with a final
/// beneficiary, over a master-data file that the bank look-ups of the red slips read on their
/// workers.
class ValidationData {
public:
    static constexpr int paymentCount = 10000;

    ValidationData()
    {
        using namespace tarnwick;
        // As the program's start does.
        platform::Clock::readTimeZoneOnce();
        auto master = platform::PersistentStore::open(m_folder.filePath(u"masterdata.sqlite"_s),
                                                      masterDataModel(),
                                                      platform::PersistentStore::Kind::Shared);
        auto document = platform::PersistentStore::openInMemory(documentModel());
        if (!m_folder.isValid() || !master || !document)
            return;
        m_masterStore = *master;
        m_documentStore = *document;
        auto masterContext = platform::ObjectContext::create(m_masterStore);
        auto documentContext = platform::ObjectContext::create(m_documentStore);
        if (!masterContext || !documentContext)
            return;
        m_masterContext = std::move(*masterContext);
        m_documentContext = std::move(*documentContext);

        const MemoryFormats known;
        for (const QString &country : {u"CH"_s, u"LI"_s, u"DE"_s, u"GB"_s}) {
            auto *row = m_masterContext->insertObject(u"IBANFormat"_s);
            row->setValue(u"countryCode"_s, country);
            row->setValue(u"format"_s, *known.format(country));
        }
        for (int bank = 700; bank < 1700; ++bank) {
            auto *row = m_masterContext->insertObject(u"BankRecord"_s);
            row->setValue(u"bcNo"_s, bank);
            row->setValue(u"branchID"_s, 0);
            row->setValue(u"bank"_s, u"Bank %1"_s.arg(bank));
        }
        if (!m_masterContext->save())
            return;
        setMasterDataViewContext(m_masterContext.get());

        auto *account = m_documentContext->insert<DebitAccount>(u"DebitAccount"_s);
        account->setName(u"Main"_s);
        account->setNumber(u"CH9300762011623852957"_s);
        for (int i = 0; i < paymentCount; ++i)
            m_payments.append(payment(i, account));
        m_isReady = true;
    }

    ~ValidationData() { tarnwick::setMasterDataViewContext(nullptr); }

    bool isReady() const { return m_isReady; }
    tarnwick::platform::ObjectContext &document() const { return *m_documentContext; }
    const QList<tarnwick::Payment *> &payments() const { return m_payments; }

private:
    tarnwick::Address *address(const QString &name)
    {
        tarnwick::Address *made = tarnwick::Address::insertNew(*m_documentContext);
        made->setName(name);
        made->setPostalCode(u"8000"_s);
        made->setCity(u"Zürich"_s);
        return made;
    }

    tarnwick::Payment *payment(int i, tarnwick::DebitAccount *account)
    {
        using tarnwick::PaymentViewType;
        tarnwick::Payment *made = tarnwick::Payment::insertNew(*m_documentContext);
        made->setDebitAccount(account);
        made->setExecutionDate(QDateTime(QDate(2030, 1, 7), QTime(10, 0)).addDays(i % 5));
        made->setAmount(tarnwick::platform::Decimal(100 + i));
        made->setCurrency(u"CHF"_s);
        made->setCreditorAddress(address(u"Creditor %1"_s.arg(i)));
        // Every third payment is a red slip for a final beneficiary; the others take turns.
        static const PaymentViewType others[] = {PaymentViewType::orange,
                                                 PaymentViewType::national,
                                                 PaymentViewType::international,
                                                 PaymentViewType::internationalCash,
                                                 PaymentViewType::qr,
                                                 PaymentViewType::red};
        const PaymentViewType type = i % 3 == 0 ? PaymentViewType::red : others[i % 6];
        made->setRawViewType(qint32(type));
        switch (type) {
        case PaymentViewType::orange:
            made->setCreditorAccountID(u"01-162-8"_s);
            made->setReferenceNumber(u"210000000003139471430009017"_s);
            break;
        case PaymentViewType::red:
            made->setCreditorAgentAddress(address(u"Bank"_s));
            made->setCreditorAgentAccountID(u"01-162-8"_s);
            made->setCreditorAccountID(i % 2 ? u"CH9300762011623852957"_s
                                             : u"CH5204835012345671000"_s);
            break;
        case PaymentViewType::national:
        case PaymentViewType::qr:
            made->setCreditorAccountID(u"CH9300762011623852957"_s);
            made->setCreditorAgentAddress(address(u"Bank"_s));
            break;
        case PaymentViewType::international:
            made->setCurrency(u"EUR"_s);
            made->setCreditorAccountID(u"DE89370400440532013000"_s);
            made->setCreditorAgentID(u"COBADEFFXXX"_s);
            made->setIsCreditorAgentBIC(true);
            break;
        case PaymentViewType::internationalCash:
            made->setCreditorAccountID(u"Cash"_s);
            break;
        }
        return made;
    }

    QTemporaryDir m_folder;
    std::shared_ptr<tarnwick::platform::PersistentStore> m_masterStore;
    std::shared_ptr<tarnwick::platform::PersistentStore> m_documentStore;
    std::unique_ptr<tarnwick::platform::ObjectContext> m_masterContext;
    std::unique_ptr<tarnwick::platform::ObjectContext> m_documentContext;
    QList<tarnwick::Payment *> m_payments;
    bool m_isReady = false;
};

// The check of a whole document: each stored payment is loaded into its editor model, as
// copies and imports do, and judged by every check but `emptyDate`, with one set of master-data
// answers for the run as every check of many payments takes.
void BM_PaymentValidator(benchmark::State &state)
{
    using tarnwick::PaymentValidator;
    const ValidationData data;
    if (!data.isReady()) {
        state.SkipWithError("no stores");
        return;
    }
    PaymentValidator::Errors checks = PaymentValidator::allChecks();
    checks.erase(PaymentValidator::Error::emptyDate);
    for (auto _ : state) {
        int failed = 0;
        const tarnwick::PaymentCheckLookups lookups;
        for (tarnwick::Payment *payment : data.payments()) {
            const tarnwick::PaymentViewModel model(
                tarnwick::PaymentViewModel::Value::forPayment(payment), data.document());
            failed += PaymentValidator::validate(model, checks, lookups.bankCheck(),
                                                 lookups.ibanFormats())
                              .empty()
                          ? 0
                          : 1;
        }
        benchmark::DoNotOptimize(failed);
        state.counters["refused"] = failed;
    }
    state.SetItemsProcessed(state.iterations() * ValidationData::paymentCount);
}
BENCHMARK(BM_PaymentValidator)->Unit(benchmark::kMillisecond)->Iterations(3);

// Making orders as the main window does: every payment judged again by the validator and the
// bank rules, then the ones that pass grouped into orders.
void BM_MakeOrdersOfCheckedPayments(benchmark::State &state)
{
    std::optional<ValidationData> data;
    const tarnwick::InstructionFileWriter writer;
    for (auto _ : state) {
        state.PauseTiming();
        data.reset();
        data.emplace();
        if (!data->isReady()) {
            state.SkipWithError("no stores");
            return;
        }
        state.ResumeTiming();
        // One set of master-data answers for the run, as the main window makes it.
        const auto lookups = writer.makeLookups();
        QList<tarnwick::Payment *> kept;
        for (tarnwick::Payment *payment : data->payments()) {
            if (!writer.refusal(*payment, *lookups))
                kept.append(payment);
        }
        const auto orders = tarnwick::makePaymentInstructions(kept, data->document(), false);
        benchmark::DoNotOptimize(orders.size());
        state.counters["ordered"] = double(kept.size());
    }
    state.SetItemsProcessed(state.iterations() * ValidationData::paymentCount);
}
BENCHMARK(BM_MakeOrdersOfCheckedPayments)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
