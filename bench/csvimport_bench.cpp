#include <import/csv/csvdebitaccountspreparing.h>
#include <import/csv/csvlineparser.h>
#include <import/csv/csvpaymentdeserializer.h>
#include <import/csv/csvpaymentsreading.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

using namespace tarnwick;

const QString account = u"CH9300762011623852957"_s;

QString line(int index)
{
    QStringList fields(28);
    static const QStringList types = {u"1"_s, u"2"_s, u"3"_s, u"6"_s};
    const QString type = types.at(index % types.size());
    fields[0] = type;
    fields[1] = account;
    fields[2] = u"%1.%2"_s.arg(10 + index % 900).arg(index % 100, 2, 10, QChar(u'0'));
    fields[3] = type == u"6" ? u"EUR"_s : u"CHF"_s;
    fields[4] = u"15.01.2027"_s;
    fields[5] = type == u"1" ? u"01-162-8"_s : u"CH9300762011623852957"_s;
    fields[9] = u"Rent %1"_s.arg(index);
    fields[13] = u"home, rent"_s;
    fields[14] = u"Invoice %1\\nThank you"_s.arg(index);
    fields[15] = u"\"Muster, Hans\""_s;
    fields[16] = u"Seestrasse 4"_s;
    fields[17] = u"8000"_s;
    fields[18] = u"Zürich"_s;
    fields[25] = type == u"1" ? u"210000000003139471430009017"_s : QString();
    fields[26] = type == u"6" ? u"SHAR"_s : QString();
    return fields.join(u';');
}

void BM_CSVLineParser(benchmark::State &state)
{
    const QString text = line(2);
    const CSVLineParser parser(u';');
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.fields(text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CSVLineParser);

void BM_CSVImport10000Lines(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(u"payments.csv"_s);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the file");
            return;
        }
        for (int i = 0; i < 10000; ++i)
            file.write(line(i).toUtf8() + '\n');
    }
    auto documentStore = platform::PersistentStore::openInMemory(documentModel());
    auto documentContext = platform::ObjectContext::create(*documentStore);
    DebitAccount *debitAccount = DebitAccount::create(**documentContext);
    debitAccount->setNumber(account);
    debitAccount->setRawFormat(1);
    debitAccount->setIsDone(true);
    for (auto _ : state) {
        auto store = platform::PersistentStore::openInMemory(documentModel());
        auto context = platform::ObjectContext::create(*store);
        CSVDebitAccountsPreparing(**context, **documentContext).prepare();
        const qint64 lines = countCSVLines(path, CSVEncoding::utf8);
        auto reader = openCSVReader(path, CSVEncoding::utf8);
        CSVPaymentDeserializer deserializer(**context);
        const CSVReadingResult result =
            readCSVPayments(*reader, CSVDelimiter::semicolon, deserializer);
        if (lines != 10000 || !result.errors.isEmpty())
            state.SkipWithError("lines were rejected");
        benchmark::DoNotOptimize(result.invalidCount);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CSVImport10000Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
