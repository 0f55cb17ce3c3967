#include <model/masterdatamodel.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <rules/codelineparser.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/ibanformatter.h>
#include <rules/ibanvalidator.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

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

} // namespace
