#include <yorvel/checkdigits.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// The public IBAN vectors when the test data folder is at hand, else a few of our own.
QStringList ibanVectors()
{
    QString folder = qEnvironmentVariable("TARNWICK_TESTDATA_DIR");
    if (folder.isEmpty())
        folder = u"" TARNWICK_SOURCE_DIR "/../shared/testdata"_s;
    QStringList ibans;
    QFile file(folder + u"/vectors/iban.txt"_s);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (const QString &line : lines) {
            const QString value = line.section(u'#', 0, 0).trimmed();
            if (!value.isEmpty() && !value.startsWith(u'['))
                ibans.append(value);
        }
    }
    if (ibans.isEmpty()) {
        ibans = {u"CH93 0076 2011 6238 5295 7"_s, u"DE89 3704 0044 0532 0130 00"_s,
                 u"GB29 NWBK 6016 1331 9268 19"_s, u"MU17 BOMM 0101 1010 3030 0200 000M UR"_s,
                 u"CH9300762011623852958"_s};
    }
    return ibans;
}

void BM_checkIBAN(benchmark::State &state)
{
    const QStringList ibans = ibanVectors();
    qsizetype index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(yorvel::checkIBAN(ibans[index]));
        if (++index == ibans.size())
            index = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_checkIBAN);

} // namespace
