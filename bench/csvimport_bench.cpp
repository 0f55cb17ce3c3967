#include <import/csv/csvdebitaccountspreparing.h>
#include <import/csv/csvlineparser.h>
#include <import/csv/csvpaymentdeserializer.h>
#include <import/csv/csvpaymentsreading.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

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

/// A file of 10,000 payment lines in a folder of its own; empty when it cannot be written.
class PaymentsFile {
public:
    PaymentsFile()
    {
        const QString path = QDir(m_folder.path()).filePath(u"payments.csv"_s);
        QFile file(path);
        if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly))
            return;
        for (int i = 0; i < 10000; ++i)
            file.write(line(i).toUtf8() + '\n');
        m_path = path;
    }
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// Our reading of the file's lines into fields, as the import reads them; the number of fields.
qsizetype parseWithOurs(const QString &path)
{
    auto reader = openCSVReader(path, CSVEncoding::utf8);
    if (!reader)
        return 0;
    const CSVLineParser parser(u';');
    qsizetype fields = 0;
    while (const std::optional<QString> text = reader->nextLine())
        fields += parser.fields(*text).size();
    return fields;
}

/// Python's csv module reading the same file, timed by Python itself so that starting the
/// interpreter is left out; its time in ms, or a negative number when it did not run.
double parseWithPython(const QString &path)
{
    static const QString script = uR"(import csv, sys, time
start = time.perf_counter()
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    fields = sum(len(row) for row in csv.reader(f, delimiter=';'))
elapsed = time.perf_counter() - start
print(fields, elapsed * 1000.0))"_s;
    QProcess python;
    python.start(u"python3"_s, {u"-c"_s, script, path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return -1;
    const QStringList answer = QString::fromUtf8(python.readAllStandardOutput()).split(u' ');
    if (answer.size() != 2 || answer.at(0).toLongLong() != 10000 * 28)
        return -1;
    return answer.at(1).trimmed().toDouble();
}

// The line parser against Python's csv module on the same file, in turns, each iteration one of
// each: the machine's speed changes from minute to minute, so only a ratio taken side by side
// holds still. Both sides read the file and split every line; the ratio is the median of the
// iterations' ratios, on the clock.
void BM_CSVLineParserPaired(benchmark::State &state)
{
    const PaymentsFile file;
    if (file.path().isEmpty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    std::vector<double> ours;
    std::vector<double> python;
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const qsizetype fields = parseWithOurs(file.path());
        const double ourTime =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        const double pythonTime = parseWithPython(file.path());
        if (fields != 10000 * 28 || pythonTime <= 0) {
            state.SkipWithError("a side did not read the whole file");
            return;
        }
        state.SetIterationTime((ourTime + pythonTime) / 1000.0);
        ours.push_back(ourTime);
        python.push_back(pythonTime);
        ratios.push_back(ourTime / pythonTime);
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["python_ms"] = median(python);
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_CSVLineParserPaired)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_CSVImport10000Lines(benchmark::State &state)
{
    const PaymentsFile file;
    const QString &path = file.path();
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the file");
        return;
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
    // As the program's start does.
    tarnwick::platform::Clock::readTimeZoneOnce();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
