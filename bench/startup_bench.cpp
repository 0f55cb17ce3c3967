// The program started as a user starts it, offscreen, until its first window is up: once with an
// empty home, which fills every master-data set from the copies that come with the program, once
// more with the home the first start left behind, and once with a large document named on the
// command line, until its main window is up.
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/userdefaults.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace tarnwick;

QString defaultsFile(const QTemporaryDir &home)
{
    return home.filePath(u"config/Brevandor/Tarnwick/userdefaults"_s);
}

/// A home in which no server can be reached and the phone link stays off.
std::unique_ptr<QTemporaryDir> emptyHome()
{
    auto home = std::make_unique<QTemporaryDir>();
    platform::UserDefaults defaults(defaultsFile(*home));
    defaults.setValue(u"phonlinkEnabled"_s, false);
    defaults.setValue(u"masterdata.server_url"_s, u"http://127.0.0.1:9/qz2/master/"_s);
    defaults.setValue(u"appcast.url"_s, u"http://127.0.0.1:9/appcast.xml"_s);
    return home;
}

/// The peak resident memory of a running process, in MB; 0 when unknown.
double peakResidentMB(qint64 processId)
{
    QFile status(u"/proc/%1/status"_s.arg(processId));
    // A file of /proc has no size: it is read whole, not up to its end.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    }
    return 0;
}

/// The processor time a running process has used so far, all its threads, in ms; 0 when
/// unknown. On a busy machine the wall time until the window counts the waits for a free core
/// too; this does not.
double processorMilliseconds(qint64 processId)
{
    QFile stat(u"/proc/%1/stat"_s.arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The name in parentheses may hold blanks: the fields are counted after it.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // User and system time, fields 14 and 15 of the whole line.
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Starts the program in \a home and returns the seconds until its first window is shown, which
/// the start marks by writing the version it has seen (after the windows of the documents named
/// in \a arguments); negative when it did not get there. \a cpuMilliseconds gets the processor
/// time the program used until then.
double startUntilFirstWindow(const QTemporaryDir &home, double &peakMB,
                             const QStringList &arguments = {}, double *cpuMilliseconds = nullptr)
{
    // The start writes the version it has seen once its first window is up.
    platform::UserDefaults(defaultsFile(home)).remove(u"version_info.last_version"_s);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());

    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(TARNWICK_EXECUTABLE), arguments);
    if (!program.waitForStarted())
        return -1;
    double seconds = -1;
    while (clock.elapsed() < 60000 && program.state() == QProcess::Running) {
        const platform::UserDefaults defaults(defaultsFile(home));
        if (defaults.value<QString>(u"version_info.last_version"_s)) {
            seconds = double(clock.nsecsElapsed()) / 1e9;
            if (cpuMilliseconds)
                *cpuMilliseconds = processorMilliseconds(program.processId());
            break;
        }
        QThread::usleep(500);
    }
    peakMB = peakResidentMB(program.processId());
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    if (!program.waitForFinished(30000))
        program.kill();
    program.waitForFinished();
    return seconds;
}

void BM_FirstStartFillsTheMasterData(benchmark::State &state)
{
    double peakMB = 0;
    std::vector<double> cpu;
    for (auto _ : state) {
        const auto home = emptyHome();
        double milliseconds = 0;
        const double seconds = startUntilFirstWindow(*home, peakMB, {}, &milliseconds);
        cpu.push_back(milliseconds);
        if (seconds < 0) {
            state.SkipWithError("the program showed no window");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MB"] = peakMB;
    state.counters["cpu_ms_median"] = median(cpu);
}
BENCHMARK(BM_FirstStartFillsTheMasterData)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_LaterStart(benchmark::State &state)
{
    const auto home = emptyHome();
    double peakMB = 0;
    if (startUntilFirstWindow(*home, peakMB) < 0) {
        state.SkipWithError("the first start showed no window");
        return;
    }
    std::vector<double> cpu;
    for (auto _ : state) {
        double milliseconds = 0;
        const double seconds = startUntilFirstWindow(*home, peakMB, {}, &milliseconds);
        cpu.push_back(milliseconds);
        if (seconds < 0) {
            state.SkipWithError("the program showed no window");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MB"] = peakMB;
    state.counters["cpu_ms_median"] = median(cpu);
}
BENCHMARK(BM_LaterStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int documentPayments = 20000;

/// A document of one account with 20,000 open payments, each to an address of its own.
QString writeLargeDocument(const QString &path)
{
    auto store = platform::PersistentStore::open(path, documentModel());
    if (!store)
        return {};
    auto context = platform::ObjectContext::create(*store);
    if (!context)
        return {};
    platform::ObjectContext &objects = **context;
    auto *account = objects.insert<DebitAccount>(u"DebitAccount"_s);
    account->setNumber(u"CH89 0023 5000 0123 4567 8"_s);
    account->setIsDone(true);
    const QDateTime day(QDate(2027, 2, 3), QTime(0, 0));
    for (int i = 0; i < documentPayments; ++i) {
        Address *address = Address::insertNew(objects);
        address->setName(u"Lieferant %1"_s.arg(i));
        address->setStreet(u"Bahnhofstrasse"_s);
        address->setPostalCode(u"8001"_s);
        address->setCity(u"Zürich"_s);
        address->setCountryCode(u"CH"_s);
        Payment *payment = Payment::insertNew(objects);
        payment->setDebitAccount(account);
        payment->setAmount(platform::Decimal(100 + i % 900));
        payment->setCurrency(u"CHF"_s);
        payment->setCreditorAccountID(u"CH44 3199 9123 0008 8901 2"_s);
        payment->setMessage(u"Rechnung %1"_s.arg(i));
        payment->setExecutionDate(day.addDays(i % 60));
        payment->setCreditorAddress(address);
    }
    return objects.save() ? path : QString();
}

void BM_OpenLargeDocument(benchmark::State &state)
{
    const auto home = emptyHome();
    double peakMB = 0;
    if (startUntilFirstWindow(*home, peakMB) < 0) {
        state.SkipWithError("the first start showed no window");
        return;
    }
    const QString document = writeLargeDocument(home->filePath(u"Payments.tarnwick"_s));
    if (document.isEmpty()) {
        state.SkipWithError("the document could not be written");
        return;
    }
    std::vector<double> cpu;
    for (auto _ : state) {
        double milliseconds = 0;
        const double seconds = startUntilFirstWindow(*home, peakMB, {document}, &milliseconds);
        cpu.push_back(milliseconds);
        if (seconds < 0) {
            state.SkipWithError("the program showed no window");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MB"] = peakMB;
    state.counters["cpu_ms_median"] = median(cpu);
}
BENCHMARK(BM_OpenLargeDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
