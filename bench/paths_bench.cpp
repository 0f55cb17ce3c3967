// The paths a user waits for, run through the functions the windows call, on documents of 10,000,
// 100,000 and 1,000,000 payments made with the master data of a first start: the order step,
// the CSV import from reading to saving, opening a document until the program is idle, open
// and fetch against raw SQLite, checking every payment, and saving changes spread over a large
// document against raw SQLite. Every fixture payment is complete and the program judges it so;
// a benchmark whose counts are off stops with an error instead of measuring a shorter path.
#include "support/programpaths.h"

#include <app/document.h>
#include <app/documentscenes.h>
#include <app/program.h>
#include <entry/executiondatewarning.h>
#include <entry/paymentorderabilitytexts.h>
#include <import/csv/csvfinishimport.h>
#include <import/csv/csvpaymentslistviewmodel.h>
#include <import/csv/csvpaymentsreading.h>
#include <import/csv/csvpaymentstablemodel.h>
#include <import/importcontainer.h>
#include <mainwindow/paymentcolumns.h>
#include <mainwindow/paymentorderstep.h>
#include <mainwindow/paymentstablemodel.h>
#include <mainwindow/savedfilesbar.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/documentmodel.h>
#include <model/entityinfo.h>
#include <model/managedobjectcontextobserver.h>
#include <model/notificationsettings.h>
#include <model/paymentinstruction.h>
#include <paymentfiles/instructionfilewriter.h>
#include <paymentfiles/paymentorderwriting.h>
#include <platform/clock.h>
#include <platform/store/fetchedresultscontroller.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/store/storemodel.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <ui/menufactory.h>
#include <rules/paymentchecklookups.h>
#include <rules/paymentcheckvalues.h>
#include <rules/paymentorderability.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tarnwick;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point started)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

constexpr double megabyte = 1024.0 * 1024.0;

/// Runs the event loop until it has nothing left to do: every posted event handled, every
/// queued call made, the dispatcher about to wait.
void runUntilIdle()
{
    QEventLoop loop;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    const auto connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                             &loop, [&loop] { loop.quit(); });
    QTimer::singleShot(0, &loop, [] {});
    loop.exec();
    QObject::disconnect(connection);
}

template<typename Done>
bool waitFor(Done done)
{
    QDeadlineTimer deadline(600000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!done())
            QThread::usleep(200);
    }
    return done();
}

/// The fixture document of \a count payments, or none after stopping \a state with why.
std::optional<QString> documentOf(benchmark::State &state, qsizetype count)
{
    QString error;
    const QString path = bench::paymentsDocument(count, error);
    if (path.isEmpty()) {
        state.SkipWithError(error.toStdString().c_str());
        return std::nullopt;
    }
    return path;
}

/// How many notifications observers the program's window services have made: a path that
/// opens a document's windows checks that its document got the one the program gives it.
int notificationsObserversMade = 0;

/// What the program gives each document's windows (their menus, the notifications observer),
/// counting the observers made.
Document::WindowServices programWindowServices()
{
    static MenuDispatcher dispatcher;
    Document::WindowServices services = documentWindowServices(dispatcher);
    services.makeNotificationsObserver =
        [make = services.makeNotificationsObserver](Document &document, const QString &name) {
            ++notificationsObserversMade;
            return make(document, name);
        };
    return services;
}

/// A document as the program opens it, whose alerts are answered at once; its windows, once
/// made, get what the program gives them.
std::unique_ptr<Document> openDocument(const QString &path)
{
    DocumentServices services;
    services.runAlert = [](const AlertDescription &) { return 0; };
    services.revealFile = [](const QString &) {};
    services.repair = [](const QString &, const QString &, const QString &,
                         DocumentServices::Repaired) {};
    services.documentsFolder = []() -> std::optional<QString> { return std::nullopt; };
    auto document = std::make_unique<Document>(services);
    document->setWindowServices(programWindowServices());
    if (!document->configurePersistentStore(path))
        return nullptr;
    return document;
}

/// A document opened as the program opens one: the store, its first window (the main window
/// with the sidebar, the list of new payments and its table model, the menus) and the observer
/// of its notifications, shown, until the program has nothing left to do; none when it did not
/// open or got no observer.
std::unique_ptr<Document> openUntilIdle(const QString &path)
{
    std::unique_ptr<Document> document = openDocument(path);
    if (!document)
        return nullptr;
    const int observers = notificationsObserversMade;
    document->makeWindowControllers();
    if (notificationsObserversMade != observers + 1)
        return nullptr;
    document->showWindows();
    // The main window reads its list in pieces between the turns of the loop, and shows once
    // it is in.
    if (!waitFor([&document] { return !document->areWindowsLoading(); }))
        return nullptr;
    runUntilIdle();
    return document;
}

/// The rows the main window's list of \a document shows, or -1 without one.
qsizetype listedRows(const Document &document)
{
    const QList<DocumentWindowController *> windows = document.windowControllers();
    const auto *list =
        windows.isEmpty() ? nullptr : windows.first()->findChild<PaymentsTableModel *>();
    return list ? list->rowCount() : -1;
}

/// Closes \a document as its window's closing does, and lets the program finish with it.
void closeDocument(std::unique_ptr<Document> document)
{
    if (document)
        document->close();
    document.reset();
    runUntilIdle();
}

/// Closes the document at the end of its scope, after what was made after it.
struct ClosedAtEnd {
    std::unique_ptr<Document> &document;
    ~ClosedAtEnd() { closeDocument(std::move(document)); }
};

QList<Payment *> openPayments(platform::ObjectContext &context)
{
    platform::FetchRequest request = Payment::fetchRequest();
    request.predicate = Payment::predicate(SidebarGroup::payments);
    request.sortDescriptors = {{u"id"_s, true}};
    QList<Payment *> payments;
    if (const auto fetched = context.fetch(request))
        for (platform::ManagedObject *object : *fetched)
            if (auto *payment = dynamic_cast<Payment *>(object))
                payments.append(payment);
    return payments;
}

/// A copy of \a path in \a folder, which the benchmark may change.
QString copyOf(const QString &path, const QTemporaryDir &folder)
{
    const QString copy = folder.filePath(u"Copy.tarnwick2"_s);
    QFile::remove(copy);
    return QFile::copy(path, copy) ? copy : QString();
}

// --- The order step ---------------------------------------------------------------------------

/// The writer the order step and the check use, as the program makes it; under valgrind, whose
/// look-ups on the master data's worker take many times longer, the checks wait for a bank's
/// look-up as long as it takes instead of counting it as failed after a minute.
InstructionFileWriter orderWriter()
{
    InstructionFileWriter writer;
    if (qEnvironmentVariable("LD_PRELOAD").contains(u"vgpreload"_s))
        writer.setBankLookUpLimit(std::chrono::hours(1));
    return writer;
}

/// The Swiss schema of the test data, or none when it or xmllint is missing.
std::optional<QString> schemaFile()
{
    const QString folder = qEnvironmentVariable("TARNWICK_TESTDATA_DIR");
    const QString schema = folder + u"/xsd/pain.001.001.03.ch.02.xsd"_s;
    if (folder.isEmpty() || QStandardPaths::findExecutable(u"xmllint"_s).isEmpty() ||
        !QFile::exists(schema))
        return std::nullopt;
    return schema;
}

bool xmllintAccepts(const QString &schema, const QString &path)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(u"xmllint"_s),
                  {u"--noout"_s, u"--schema"_s, schema, path});
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

/// One order step over every open payment of a fresh copy of the document, opened as the
/// program opens it: the payments checked again, one order made, its file written. Gives the file,
/// or "" after stopping \a state; \a milliseconds gets the step's wall time, \a peak its peak
/// resident memory.
QString runOrderStep(benchmark::State &state, const QString &document, qsizetype count,
                     double &milliseconds, double &peak, double *saveMilliseconds = nullptr)
{
    QTemporaryDir folder;
    const QString path = copyOf(document, folder);
    // With the windows the program gives a document: they and the notifications observer
    // follow the payments as they leave the open list, which is part of what the user waits for.
    std::unique_ptr<Document> opened = path.isEmpty() ? nullptr : openUntilIdle(path);
    if (!opened) {
        state.SkipWithError("the document did not open");
        return {};
    }
    const QList<Payment *> payments = openPayments(*opened->managedObjectContext());
    if (payments.size() != count) {
        state.SkipWithError("the document holds another number of open payments");
        return {};
    }
    QDir(bench::ordersFolder()).removeRecursively();
    QDir().mkpath(bench::ordersFolder());
    QWidget window;
    SavedFilesBar bar(&window);
    QStringList refusals;
    PaymentOrderStep step(&window, &bar, [&refusals](const AlertDescription &alert, auto &&...) {
        refusals.append(alert.messageText + u' ' + alert.informativeText);
    });
    platform::UserDefaults defaults(folder.filePath(u"userdefaults"_s));
    step.setUserDefaults(&defaults);
    step.setInstructionFileWriter(orderWriter());
    // As the main window has it: the document is written between the orders' files and their
    // names, inside the step.
    step.setDocumentWriting([&opened] { return opened->saveChanges(); },
                            [&opened] { return paymentOrderFilesRecord(opened->filePath()); });
    step.setContext(opened->managedObjectContext());

    bench::resetPeakResident();
    const auto started = Clock::now();
    step.makeInstruction(payments);
    runUntilIdle();
    milliseconds = millisecondsSince(started);
    peak = bench::peakResidentBytes();

    // The autosave that follows: what the step's own write left, as the document's autosave
    // writes, and the windows' answer to what the save changed.
    if (saveMilliseconds) {
        const auto saving = Clock::now();
        const bool saved = opened->write(opened->filePath()).has_value();
        runUntilIdle();
        *saveMilliseconds = millisecondsSince(saving);
        if (!saved) {
            state.SkipWithError("the document was not saved after the order");
            return {};
        }
    }

    const QStringList files = QDir(bench::ordersFolder()).entryList(QDir::Files);
    qsizetype ordered = 0;
    for (Payment *payment : payments)
        ordered += payment->listGroup() == SidebarGroup::sent ? 1 : 0;
    // Retired slips are told of, and go into the order all the same.
    if (files.size() != 1 || ordered != count) {
        const QString why = u"the order step made %1 files of %2 payments: %3"_s.arg(files.size())
                                .arg(ordered)
                                .arg(refusals.value(0));
        state.SkipWithError(why.toStdString().c_str());
        return {};
    }
    const QString written = folder.filePath(u"order.xml"_s);
    QFile::remove(written);
    QFile::copy(QDir(bench::ordersFolder()).filePath(files.first()), written);
    // Kept for the check: the folder goes with this function.
    static QTemporaryDir kept;
    const QString keptPath = kept.filePath(u"order.xml"_s);
    QFile::remove(keptPath);
    QFile::copy(written, keptPath);
    // For measuring the schema check apart (callgrind counts one process at a time).
    if (const QString copy = qEnvironmentVariable("TARNWICK_BENCH_ORDER_FILE"); !copy.isEmpty()) {
        QFile::remove(copy);
        QFile::copy(written, copy);
    }
    return keptPath;
}

/// The main window's order step over every payment of the document, against xmllint's check
/// of the same file against the Swiss schema, in turns. Goal at 10,000: the step takes at most
/// as long as the check ("ratio" ≤ 1). `peak_MB`: the step's peak resident memory.
void BM_OrderStepPaired(benchmark::State &state)
{
    const qsizetype count = state.range(0);
    const std::optional<QString> schema = schemaFile();
    if (!schema) {
        state.SkipWithError("xmllint or the schema of the test data (TARNWICK_TESTDATA_DIR) "
                            "is missing");
        return;
    }
    const std::optional<QString> document = documentOf(state, count);
    if (!document)
        return;
    std::vector<double> ours, check, ratios;
    double peak = 0;
    for (auto _ : state) {
        double milliseconds = 0;
        double stepPeak = 0;
        const QString file = runOrderStep(state, *document, count, milliseconds, stepPeak);
        if (file.isEmpty())
            return;
        const auto started = Clock::now();
        if (!xmllintAccepts(*schema, file)) {
            state.SkipWithError("xmllint refused the order's file");
            return;
        }
        const double checked = millisecondsSince(started);
        state.SetIterationTime((milliseconds + checked) / 1000.0);
        ours.push_back(milliseconds);
        check.push_back(checked);
        ratios.push_back(milliseconds / checked);
        peak = std::max(peak, stepPeak);
    }
    state.counters["step_ms"] = median(ours);
    state.counters["xmllint_ms"] = median(check);
    state.counters["ratio"] = median(ratios);
    state.counters["peak_MB"] = peak / megabyte;
}
BENCHMARK(BM_OrderStepPaired)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

/// The order step alone, for the growth from size to size and the peak memory; `save_ms` the
/// autosave after it (not in the step's time or peak).
void BM_OrderStep(benchmark::State &state)
{
    const qsizetype count = state.range(0);
    const std::optional<QString> document = documentOf(state, count);
    if (!document)
        return;
    std::vector<double> times;
    std::vector<double> saves;
    double peak = 0;
    for (auto _ : state) {
        double milliseconds = 0;
        double stepPeak = 0;
        double saved = 0;
        if (runOrderStep(state, *document, count, milliseconds, stepPeak, &saved).isEmpty())
            return;
        state.SetIterationTime(milliseconds / 1000.0);
        times.push_back(milliseconds);
        saves.push_back(saved);
        peak = std::max(peak, stepPeak);
    }
    state.counters["step_ms"] = median(times);
    state.counters["save_ms"] = median(saves);
    state.counters["peak_MB"] = peak / megabyte;
}
BENCHMARK(BM_OrderStep)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// --- The CSV import ---------------------------------------------------------------------------

/// A CSV file of \a count payment lines, written once per run.
QString paymentsFile(qsizetype count)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(u"payments-%1.csv"_s.arg(count));
    if (!QFile::exists(path) && !bench::writePaymentsFile(path, count))
        return {};
    return path;
}

/// CPU time of every thread of this process, in milliseconds.
double processCPUMilliseconds()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return double(spent.tv_sec) * 1000.0 + double(spent.tv_nsec) / 1.0e6;
}

/// How long the threads of this process have waited, runnable, for a core: the wall time a
/// loaded machine adds that no thread's CPU time shows. Milliseconds, summed over the threads
/// alive now (the import's worker stays in the pool after its task).
double runQueueMilliseconds()
{
    double waited = 0;
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + u"/schedstat"_s));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = file.readAll().split(' ');
        if (fields.size() >= 2)
            waited += fields.at(1).toDouble() / 1.0e6;
    }
    return waited;
}

/// The CSV import window's path over a file of \a count lines into a document holding only the
/// debit account, opened with its windows as the program opens it (the main window's list and
/// the notifications observer follow the import): the lines read and judged on the import's worker,
/// the list of read payments judged as the window judges them (dates against the bank's allowed
/// days and holidays, twins in the document, the issues, the totals), the done ones copied into the
/// document as one step of its undo manager, the document saved as its autosave saves it. `cpu_ms`
/// counts every thread, `runqueue_ms` the time threads waited for a core; `read_ms`, `list_ms`,
/// `copy_ms` and `save_ms` the wall time of each phase.
void BM_CSVImport(benchmark::State &state)
{
    const qsizetype count = state.range(0);
    const QString file = paymentsFile(count);
    const std::optional<QString> empty = documentOf(state, 0);
    if (file.isEmpty() || !empty) {
        if (file.isEmpty())
            state.SkipWithError("the CSV file could not be written");
        return;
    }
    bench::BundledMasterData &masterData = bench::BundledMasterData::shared();
    std::vector<double> times;
    std::vector<double> cpuTimes;
    std::vector<double> waits;
    double perPayment = 0;
    // Reading, judging the list, copying, saving.
    std::array<double, 4> peaks{};
    std::array<std::vector<double>, 4> phaseTimes;
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString path = copyOf(*empty, folder);
        std::unique_ptr<Document> document = path.isEmpty() ? nullptr : openUntilIdle(path);
        if (!document || listedRows(*document) != 0) {
            state.SkipWithError("the document did not open with its windows");
            return;
        }
        // Closed after the import's window and steps have gone, as the user closes it.
        const ClosedAtEnd closing{document};
        bench::resetPeakResident();
        const double residentBefore = bench::residentBytes();
        const double cpuBefore = processCPUMilliseconds();
        const double waitedBefore = runQueueMilliseconds();
        const auto started = Clock::now();

        ImportContainer container(documentModel());
        if (!container.loadPersistentStores()) {
            state.SkipWithError("the import store did not open");
            return;
        }
        const auto observer = std::make_shared<ManagedObjectContextObserver>(
            container.persistentStores().first(), ManagedObjectContextObserver::SearchTexts::Left);
        CSVReadingStep reading;
        reading.filePath = file;
        reading.encoding = CSVEncoding::utf8;
        reading.delimiter = CSVDelimiter::semicolon;
        reading.masterData = masterData.persistentStore();
        QObject receiver;
        std::optional<CSVReadingResult> result;
        qint64 progressed = 0;
        // Waiting as the window waits, in its event loop: polling would spend the main
        // thread's time while the worker reads.
        QEventLoop waiting;
        QTimer::singleShot(600000, &waiting, &QEventLoop::quit);
        const auto begun = reading.start(
            container, document->managedObjectContext(), &receiver, [](qint64) {},
            [&progressed] { ++progressed; },
            [&result, &waiting](const CSVReadingResult &read) {
                result = read;
                waiting.quit();
            });
        if (begun && !result)
            waiting.exec();
        if (!begun || !result || progressed != count) {
            state.SkipWithError("the file was not read");
            return;
        }
        // The peak of each phase over the document, so that the largest is known by name.
        std::vector<double> phasePeaks;
        std::vector<double> phaseMilliseconds;
        auto phaseStarted = started;
        const auto endPhase = [&phasePeaks, &phaseMilliseconds, &phaseStarted, residentBefore] {
            phasePeaks.push_back(bench::peakResidentBytes() - residentBefore);
            bench::resetPeakResident();
            phaseMilliseconds.push_back(millisecondsSince(phaseStarted));
            phaseStarted = Clock::now();
        };
        endPhase();
        auto context = platform::ObjectContext::create(container.persistentStores().first());
        if (!context) {
            state.SkipWithError("no context on the import store");
            return;
        }
        CSVPaymentsListViewModel::Judging judging;
        judging.now = platform::Clock::now();
        judging.allowedDays = [](const QString &iid) { return allowedExecutionDays(iid); };
        judging.describeRefusal = [](const PaymentOrderability::Refusal &refusal) {
            return describePaymentOrderabilityRefusal(refusal);
        };
        judging.documentContext = document->managedObjectContext();
        CSVPaymentsListViewModel list(**context, result->invalidCount, result->errors,
                                      result->paymentLines, std::move(judging));
        list.setRefusedLineTexts(result->refusedLineTexts);
        CSVPaymentsTableModel rows;
        rows.setViewModel(&list);
        rows.setPayments(list.payments());
        const QList<CSVLineIssue> issues = list.issues();
        const QString status = list.statusText();
        const QList<Payment *> chosen = list.paymentsToImport();
        if (result->invalidCount != 0 || !result->errors.isEmpty() || chosen.size() != count ||
            !issues.isEmpty() || status.isEmpty()) {
            const QString why =
                u"of %1 lines %2 were refused, %3 incomplete, %4 with issues"_s.arg(count)
                    .arg(result->errors.size())
                    .arg(result->invalidCount)
                    .arg(issues.size());
            state.SkipWithError(why.toStdString().c_str());
            return;
        }
        const CSVImportSummary summary = list.summary(chosen);
        endPhase();
        CSVFinishImport finish;
        finish.documentContext = document->managedObjectContext();
        finish.filePath = file;
        finish.payments = chosen;
        finish.progress = [] {};
        const bool copied = finish.finishImport().has_value();
        endPhase();
        if (!copied || !document->write(document->filePath())) {
            state.SkipWithError("the payments did not reach the document's file");
            return;
        }
        runUntilIdle();
        const double milliseconds = millisecondsSince(started);
        const double cpu = processCPUMilliseconds() - cpuBefore;
        const double waited = runQueueMilliseconds() - waitedBefore;
        endPhase();
        const double peak = *std::max_element(phasePeaks.begin(), phasePeaks.end());
        for (std::size_t i = 0; i < phasePeaks.size(); ++i) {
            peaks[i] = std::max(peaks[i], phasePeaks[i] / double(count));
            phaseTimes[i].push_back(phaseMilliseconds[i]);
        }
        rows.setPayments({});
        platform::UndoManager *undo = document->managedObjectContext()->undoManager();
        if (summary.imported != count || !undo || !undo->canUndo() ||
            openPayments(*document->managedObjectContext()).size() != count ||
            listedRows(*document) != count) {
            state.SkipWithError("the document or its window holds another number of payments");
            return;
        }
        state.SetIterationTime(milliseconds / 1000.0);
        times.push_back(milliseconds);
        cpuTimes.push_back(cpu);
        waits.push_back(waited);
        perPayment = std::max(perPayment, peak / double(count));
    }
    state.counters["import_ms"] = median(times);
    state.counters["cpu_ms"] = median(cpuTimes);
    state.counters["runqueue_ms"] = median(waits);
    state.counters["peak_B_per_payment"] = perPayment;
    state.counters["read_B_per_payment"] = peaks[0];
    state.counters["list_B_per_payment"] = peaks[1];
    state.counters["copy_B_per_payment"] = peaks[2];
    state.counters["save_B_per_payment"] = peaks[3];
    state.counters["read_ms"] = median(phaseTimes[0]);
    state.counters["list_ms"] = median(phaseTimes[1]);
    state.counters["copy_ms"] = median(phaseTimes[2]);
    state.counters["save_ms"] = median(phaseTimes[3]);
}
// An import takes at most 100,000 lines (a longer file is refused before it is read), so the
// import has no size of 1,000,000.
BENCHMARK(BM_CSVImport)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// --- Opening ----------------------------------------------------------------------------------

/// Set to a document's path, the program opens it until idle and prints what was resident
/// before, the peak while opening and the rows listed, then ends: memory measured in a process
/// of its own, whose heap no earlier opening has grown already.
constexpr const char *openResidentVariable = "TARNWICK_BENCH_OPEN_RESIDENT";

int reportOpenResident(const QString &path)
{
    runUntilIdle();
    const double before = bench::residentBytes();
    bench::resetPeakResident();
    std::unique_ptr<Document> document = openUntilIdle(path);
    const double peak = bench::peakResidentBytes();
    const qsizetype rows = document ? listedRows(*document) : -1;
    std::printf("resident %.0f %.0f %lld\n", before, peak, static_cast<long long>(rows));
    std::fflush(stdout);
    if (document)
        document->close();
    return document ? 0 : 1;
}

/// Opening \a path in a new process of this program: what was resident before and the peak,
/// in bytes; none when the child failed or listed another number of rows than \a count.
std::optional<std::pair<double, double>> residentInChild(const QString &path, qsizetype count)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(openResidentVariable), path);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {u"--benchmark_filter=^$"_s});
    if (!child.waitForFinished(1800000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 4 || fields.at(0) != "resident" || fields.at(3).toLongLong() != count)
        return std::nullopt;
    return std::pair(fields.at(1).toDouble(), fields.at(2).toDouble());
}

/// Opening until idle, timed in this process; the memory of the open document measured in a
/// process of its own that opens it once: `peak_MB` the whole program's peak resident memory,
/// `resident_MB` the peak above what the program held before opening (master data, fonts,
/// libraries), `resident_B_per_payment` the same per payment.
void BM_OpenDocument(benchmark::State &state)
{
    const qsizetype count = state.range(0);
    const std::optional<QString> path = documentOf(state, count);
    if (!path)
        return;
    std::vector<double> times;
    for (auto _ : state) {
        runUntilIdle();
        const auto started = Clock::now();
        std::unique_ptr<Document> document = openUntilIdle(*path);
        const double milliseconds = millisecondsSince(started);
        if (!document) {
            state.SkipWithError("the document did not open");
            return;
        }
        if (listedRows(*document) != count) {
            state.SkipWithError("the main window does not list every payment");
            return;
        }
        state.SetIterationTime(milliseconds / 1000.0);
        times.push_back(milliseconds);
        closeDocument(std::move(document));
    }
    const std::optional<std::pair<double, double>> resident = residentInChild(*path, count);
    if (!resident) {
        state.SkipWithError("the document did not open in a process of its own");
        return;
    }
    state.counters["open_ms"] = median(times);
    state.counters["resident_B_per_payment"] = (resident->second - resident->first) / double(count);
    state.counters["resident_MB"] = (resident->second - resident->first) / megabyte;
    state.counters["peak_MB"] = resident->second / megabyte;
}
BENCHMARK(BM_OpenDocument)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// --- Opening cold ------------------------------------------------------------------------------

/// When this process began its main function, made its application and filled its master data:
/// a cold opening counts the program's start but not the benchmark's own preparation.
struct ProcessStart {
    Clock::time_point mainEntered;
    Clock::time_point applicationMade;
    Clock::time_point masterDataBegun;
    Clock::time_point masterDataReady;
    /// The processor time of the process until its master data began.
    double startCPUMilliseconds = 0;
};
ProcessStart processStart;

/// Set to a document's path, the program opens it until idle as the first thing after its start
/// and prints when each step ended, then ends.
constexpr const char *openColdVariable = "TARNWICK_BENCH_OPEN_COLD";

/// How many pages this process waited for from the disk, and the bytes it read from it.
std::pair<double, double> diskReads()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double bytes = 0;
    QFile io(u"/proc/self/io"_s);
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray &line : io.readAll().split('\n'))
            if (line.startsWith("read_bytes:"))
                bytes = line.mid(11).trimmed().toDouble();
    return {double(usage.ru_majflt), bytes};
}

qint64 nanoseconds(Clock::time_point moment)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch()).count();
}

int reportColdOpen(const QString &path)
{
    const auto [faultsBefore, bytesBefore] = diskReads();
    const double cpuBefore = processCPUMilliseconds();
    const double waitedBefore = runQueueMilliseconds();
    const auto begun = Clock::now();
    std::unique_ptr<Document> document = openDocument(path);
    const auto stored = Clock::now();
    if (!document)
        return 1;
    const int observers = notificationsObserversMade;
    document->makeWindowControllers();
    const auto made = Clock::now();
    document->showWindows();
    const auto shown = Clock::now();
    waitFor([&document] { return !document->areWindowsLoading(); });
    runUntilIdle();
    const auto idle = Clock::now();
    const double cpu = processCPUMilliseconds() - cpuBefore;
    const double waited = runQueueMilliseconds() - waitedBefore;
    const auto [faults, bytes] = diskReads();
    const qsizetype rows = listedRows(*document);
    std::printf(
        "cold %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %.0f %.0f %.3f %.3f %.3f\n",
        static_cast<long long>(nanoseconds(processStart.mainEntered)),
        static_cast<long long>(nanoseconds(processStart.applicationMade)),
        static_cast<long long>(nanoseconds(processStart.masterDataBegun)),
        static_cast<long long>(nanoseconds(processStart.masterDataReady)),
        static_cast<long long>(nanoseconds(begun)), static_cast<long long>(nanoseconds(stored)),
        static_cast<long long>(nanoseconds(made)), static_cast<long long>(nanoseconds(shown)),
        static_cast<long long>(nanoseconds(idle)),
        static_cast<long long>(notificationsObserversMade == observers + 1 ? rows : -1),
        faults - faultsBefore, bytes - bytesBefore, processStart.startCPUMilliseconds, cpu, waited);
    std::fflush(stdout);
    document->close();
    return 0;
}

/// Asks the kernel to let go of the cached pages of \a path, as after a restart of the machine
/// (which needs no root, unlike dropping every cache); gives the share of its pages still
/// cached after, or -1 when the file could not be read.
double dropFromPageCache(const QString &path)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    // Written pages go only once on the disk.
    ::fdatasync(file);
    ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
    double cached = -1;
    struct stat status {};
    if (::fstat(file, &status) == 0 && status.st_size > 0) {
        const auto size = std::size_t(status.st_size);
        void *mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file, 0);
        if (mapped != MAP_FAILED) {
            const long page = ::sysconf(_SC_PAGESIZE);
            std::vector<unsigned char> resident((size + std::size_t(page) - 1) / std::size_t(page));
            if (::mincore(mapped, size, resident.data()) == 0)
                cached = double(std::count_if(resident.cbegin(), resident.cend(),
                                              [](unsigned char flags) { return flags & 1; })) /
                         double(resident.size());
            ::munmap(mapped, size);
        }
    }
    ::close(file);
    return cached;
}

/// Opening the document as the first thing a new process of the program does, with the
/// document's pages dropped from the page cache before: the time from starting the process
/// until the main window is idle, less the benchmark's filling of the master data (the
/// program finds its master data filled). `start_ms`: from starting the process until its
/// application is made and its windows' scenes known; `store_ms`, `windows_ms`, `show_ms`,
/// `idle_ms`: the steps of the opening; `major_faults` and `read_MB` what it read from the disk;
/// `cached_pct` the share of the document still cached when the process started (0 where the kernel
/// let go of it all). `start_cpu_ms` and `open_cpu_ms` are the processor time of the start and of
/// the opening, all threads, and `open_runqueue_ms` the time the opening's threads waited for a
/// core: on a busy machine the wall time less these two is what the opening waited for the disk.
void BM_OpenDocumentCold(benchmark::State &state)
{
    const qsizetype count = state.range(0);
    const std::optional<QString> path = documentOf(state, count);
    if (!path)
        return;
    // Filled by the first process and found filled by the next ones, as the program's own is.
    static QTemporaryDir masterData;
    std::array<std::vector<double>, 10> figures;
    double cached = 0;
    for (auto _ : state) {
        const double left = dropFromPageCache(*path);
        if (left < 0) {
            state.SkipWithError("the document could not be read");
            return;
        }
        cached = std::max(cached, left);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(openColdVariable), *path);
        environment.insert(u"TARNWICK_BENCH_MASTERDATA"_s, masterData.path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto started = Clock::now();
        child.start(QCoreApplication::applicationFilePath(), {u"--benchmark_filter=^$"_s});
        const bool ended = child.waitForFinished(1800000);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (!ended || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
            fields.size() != 16 || fields.at(0) != "cold" || fields.at(10).toLongLong() != count) {
            state.SkipWithError("the document did not open with every row in a new process");
            return;
        }
        std::array<double, 9> at{};
        for (std::size_t i = 0; i < at.size(); ++i)
            at[i] = (fields.at(qsizetype(i) + 1).toDouble() - double(nanoseconds(started))) / 1e6;
        // Everything from starting the process until idle, but the benchmark's master data.
        const double cold = at[8] - (at[3] - at[2]);
        state.SetIterationTime(cold / 1000.0);
        figures[0].push_back(cold);
        figures[1].push_back(at[2]);
        figures[2].push_back(at[5] - at[4]);
        figures[3].push_back(at[6] - at[5]);
        figures[4].push_back(at[7] - at[6]);
        figures[5].push_back(at[8] - at[7]);
        figures[6].push_back(fields.at(11).toDouble());
        figures[7].push_back(fields.at(13).toDouble());
        figures[8].push_back(fields.at(14).toDouble());
        figures[9].push_back(fields.at(15).toDouble());
        state.counters["read_MB"] = fields.at(12).toDouble() / megabyte;
    }
    state.counters["cold_ms"] = median(figures[0]);
    state.counters["start_ms"] = median(figures[1]);
    state.counters["store_ms"] = median(figures[2]);
    state.counters["windows_ms"] = median(figures[3]);
    state.counters["show_ms"] = median(figures[4]);
    state.counters["idle_ms"] = median(figures[5]);
    state.counters["major_faults"] = median(figures[6]);
    state.counters["start_cpu_ms"] = median(figures[7]);
    state.counters["open_cpu_ms"] = median(figures[8]);
    state.counters["open_runqueue_ms"] = median(figures[9]);
    state.counters["cached_pct"] = cached * 100;
}
BENCHMARK(BM_OpenDocumentCold)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// Every column of a row, as plain values.
using RawRow = std::vector<std::variant<std::monostate, qint64, double, std::string>>;

/// Every column of each row \a statement gives, appended to \a rows.
void readRows(sqlite3_stmt *statement, std::vector<RawRow> &rows)
{
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        RawRow row;
        row.reserve(std::size_t(columns));
        for (int column = 0; column < columns; ++column) {
            switch (sqlite3_column_type(statement, column)) {
            case SQLITE_INTEGER:
                row.emplace_back(qint64(sqlite3_column_int64(statement, column)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(statement, column));
                break;
            case SQLITE_NULL:
                row.emplace_back(std::monostate());
                break;
            default: {
                const auto *bytes =
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
                row.emplace_back(
                    std::string(bytes, std::size_t(sqlite3_column_bytes(statement, column))));
            }
            }
        }
        rows.push_back(std::move(row));
    }
}

/// The rows the list reads, in SQL: the new payments with every column, in the order of their
/// numbers, and the debit account each names (its name is one of the list's sort keys).
struct RawFetch {
    std::string payments;
    std::string accounts;
    /// The column of the payments' debit account in `payments`' rows.
    std::size_t accountColumn = 0;
};

std::optional<RawFetch> rawFetchOf(const platform::ManagedObjectModel &model)
{
    const platform::EntityDescription *payment = model.entity(u"Payment"_s);
    const platform::EntityDescription *account = model.entity(u"DebitAccount"_s);
    if (!payment || !account)
        return std::nullopt;
    const auto column = [payment](const char16_t *name) {
        const platform::PropertyDescription *property = payment->property(QString::fromUtf16(name));
        return property ? property->column.toStdString() : std::string();
    };
    RawFetch fetch;
    // Payments and templates share their table; the list's predicate, in SQL.
    fetch.payments = "SELECT * FROM \"" + payment->tableName().toStdString() +
                     "\" WHERE Z_ENT = " + std::to_string(payment->entityId()) + " AND \"" +
                     column(u"isActive") + "\" = 1 AND \"" + column(u"paymentGroup") +
                     "\" IS NULL AND (\"" + column(u"inArchive") + "\" IS NULL OR \"" +
                     column(u"inArchive") + "\" = 0) ORDER BY \"" + column(u"id") + '"';
    fetch.accounts = "SELECT * FROM \"" + account->tableName().toStdString() + "\" WHERE Z_PK = ?";
    // Where the column lands in `SELECT *`: the table's own order, which the file tells.
    fetch.accountColumn = std::size_t(-1);
    return fetch;
}

std::vector<RawRow> rawOpenAndFetch(const QByteArray &path, const RawFetch &fetch)
{
    std::vector<RawRow> rows;
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(database, fetch.payments.c_str(), -1, &statement, nullptr);
    readRows(statement, rows);
    sqlite3_finalize(statement);
    // Each account once, as the store loads each object once.
    std::vector<qint64> accounts;
    for (const RawRow &row : rows) {
        if (fetch.accountColumn < row.size())
            if (const auto *key = std::get_if<qint64>(&row[fetch.accountColumn]))
                accounts.push_back(*key);
    }
    std::sort(accounts.begin(), accounts.end());
    accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());
    const std::size_t payments = rows.size();
    sqlite3_prepare_v2(database, fetch.accounts.c_str(), -1, &statement, nullptr);
    for (const qint64 key : accounts) {
        sqlite3_bind_int64(statement, 1, key);
        readRows(statement, rows);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    rows.resize(payments);
    return rows;
}

/// Opening the document and fetching its new payments as the main window's list does (the
/// fetch of its results controller, the rows of its table model), against SQLite's C API
/// opening the same file and reading every column of the same rows in the same order, in
/// turns. Goal: ratio ≤ 1.3.
void BM_OpenAndFetchPaired(benchmark::State &state)
{
    const qsizetype count = state.range(0);
    const std::optional<QString> path = documentOf(state, count);
    if (!path)
        return;
    const QByteArray rawPath = path->toUtf8();
    std::optional<RawFetch> fetch = rawFetchOf(*documentModel());
    if (fetch) {
        // The debit account's place among the columns `SELECT *` gives.
        sqlite3 *database = nullptr;
        sqlite3_open_v2(rawPath.constData(), &database, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(database, fetch->payments.c_str(), -1, &statement, nullptr) ==
            SQLITE_OK) {
            const std::string account = documentModel()
                                            ->entity(u"Payment"_s)
                                            ->property(u"debitAccount"_s)
                                            ->column.toStdString();
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                if (account == sqlite3_column_name(statement, column))
                    fetch->accountColumn = std::size_t(column);
        }
        sqlite3_finalize(statement);
        sqlite3_close(database);
    }
    if (!fetch || fetch->accountColumn == std::size_t(-1)) {
        state.SkipWithError("the payments' table is not in the file");
        return;
    }
    std::vector<double> ours, raw, ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        qsizetype ourRows = 0;
        std::size_t rawRows = 0;
        const auto runOurs = [&] {
            const auto started = Clock::now();
            std::unique_ptr<Document> document = openDocument(*path);
            if (document) {
                platform::FetchRequest request = Payment::fetchRequest();
                request.predicate = Payment::predicate(SidebarGroup::payments);
                request.sortDescriptors = {{u"id"_s, true}};
                platform::FetchedResultsController controller(document->managedObjectContext(),
                                                              request);
                (void)controller.performFetch();
                QList<Payment *> payments;
                payments.reserve(controller.fetchedObjects().size());
                for (platform::ManagedObject *object : controller.fetchedObjects())
                    if (auto *payment = dynamic_cast<Payment *>(object))
                        payments.append(payment);
                PaymentsTableModel model;
                model.setPayments(payments);
                ourRows = model.rowCount();
                const double milliseconds = millisecondsSince(started);
                model.clear();
                return milliseconds;
            }
            return millisecondsSince(started);
        };
        const auto runRaw = [&] {
            const auto started = Clock::now();
            const std::vector<RawRow> rows = rawOpenAndFetch(rawPath, *fetch);
            rawRows = rows.size();
            return millisecondsSince(started);
        };
        double ourTime = 0;
        double rawTime = 0;
        if (oursFirst) {
            ourTime = runOurs();
            rawTime = runRaw();
        } else {
            rawTime = runRaw();
            ourTime = runOurs();
        }
        oursFirst = !oursFirst;
        if (ourRows != count || rawRows != std::size_t(count)) {
            state.SkipWithError("a side did not read every payment");
            return;
        }
        state.SetIterationTime((ourTime + rawTime) / 1000.0);
        ours.push_back(ourTime);
        raw.push_back(rawTime);
        ratios.push_back(ourTime / rawTime);
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["raw_ms"] = median(raw);
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_OpenAndFetchPaired)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// --- Checking ---------------------------------------------------------------------------------

/// Every open payment judged as the order step judges it before it makes an order: the
/// validator's stored checks, what the file takes of it and the banks' rules, with one set of
/// master-data answers for the run.
void BM_CheckPayments(benchmark::State &state)
{
    const qsizetype count = state.range(0);
    const std::optional<QString> path = documentOf(state, count);
    if (!path)
        return;
    std::unique_ptr<Document> document = openDocument(*path);
    if (!document) {
        state.SkipWithError("the document did not open");
        return;
    }
    const QList<Payment *> payments = openPayments(*document->managedObjectContext());
    if (payments.size() != count) {
        state.SkipWithError("the document holds another number of open payments");
        return;
    }
    // The first run reads the payments' addresses and tags from the file; the check is timed
    // over payments as the window holds them.
    const InstructionFileWriter writer = orderWriter();
    std::vector<double> times;
    for (auto _ : state) {
        const auto started = Clock::now();
        const auto lookups = writer.makeLookups();
        qsizetype refused = 0;
        for (Payment *payment : payments)
            refused += writer.refusal(*payment, *lookups) ? 1 : 0;
        const double milliseconds = millisecondsSince(started);
        if (refused != 0) {
            state.SkipWithError("the check refuses payments of the fixture");
            return;
        }
        state.SetIterationTime(milliseconds / 1000.0);
        times.push_back(milliseconds);
    }
    state.counters["check_ms"] = median(times);
}
BENCHMARK(BM_CheckPayments)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// Every open payment judged by the payment validator's stored checks, as duplicating a
/// selection judges each copy and finishing a CSV import each copy to another account: loaded as
/// a model would hold it, with one set of master-data answers for the run. Each of the
/// document's SEPA payments is judged again by where its account and bank lie.
void BM_ValidatePayments(benchmark::State &state)
{
    const qsizetype count = state.range(0);
    const std::optional<QString> path = documentOf(state, count);
    if (!path)
        return;
    std::unique_ptr<Document> document = openDocument(*path);
    if (!document) {
        state.SkipWithError("the document did not open");
        return;
    }
    platform::ObjectContext &context = *document->managedObjectContext();
    const QList<Payment *> payments = openPayments(context);
    if (payments.size() != count) {
        state.SkipWithError("the document holds another number of open payments");
        return;
    }
    const PaymentValidator::Errors checks = PaymentValidator::storedChecks();
    std::vector<double> times;
    for (auto _ : state) {
        const auto started = Clock::now();
        const PaymentCheckLookups lookups;
        qsizetype refused = 0;
        for (Payment *payment : payments) {
            PaymentCheckValues values =
                PaymentCheckValues::loaded(PaymentViewModel::Value::forPayment(payment), context);
            values.lookups = &lookups;
            refused += PaymentValidator::validate(values, checks, lookups.bankCheck(),
                                                  lookups.ibanFormats())
                               .empty()
                           ? 0
                           : 1;
        }
        const double milliseconds = millisecondsSince(started);
        if (refused != 0) {
            state.SkipWithError("the validator refuses payments of the fixture");
            return;
        }
        state.SetIterationTime(milliseconds / 1000.0);
        times.push_back(milliseconds);
    }
    state.counters["validate_ms"] = median(times);
}
BENCHMARK(BM_ValidatePayments)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// --- Payments stored without their creditor's country -------------------------------------------

/// The fixture document of \a count payments with the country of every Swiss or Liechtenstein
/// creditor removed, as earlier builds stored some: each such payment is judged by the country
/// its form finds, which the postal directory gives. Made once per run; none after stopping
/// \a state with why.
std::optional<QString> countrylessDocumentOf(benchmark::State &state, qsizetype count)
{
    static QTemporaryDir folder;
    static QHash<qsizetype, QString> made;
    if (const auto found = made.constFind(count); found != made.cend())
        return *found;
    const std::optional<QString> original = documentOf(state, count);
    if (!original)
        return std::nullopt;
    const QString path = folder.filePath(u"Countryless-%1.tarnwick2"_s.arg(count));
    QFile::remove(path);
    const auto fail = [&state](const char *why) {
        state.SkipWithError(why);
        return std::nullopt;
    };
    if (!QFile::copy(*original, path))
        return fail("the document was not copied");
    auto store = platform::PersistentStore::open(path, documentModel(),
                                                 platform::PersistentStore::Kind::Document);
    if (!store)
        return fail("the copy did not open");
    auto context = platform::ObjectContext::create(*store);
    if (!context)
        return fail("no context for the copy");
    qsizetype cleared = 0;
    for (Payment *payment : openPayments(**context)) {
        Address *creditor = payment->creditorAddress();
        const QString country = creditor ? creditor->countryCode().value_or(QString()) : QString();
        if (country != u"CH" && country != u"LI")
            continue;
        creditor->setCountryCode(std::nullopt);
        ++cleared;
    }
    if (cleared < count / 2 || !(*context)->save())
        return fail("the creditors' countries were not removed");
    made.insert(count, path);
    return path;
}

/// The same payments stored with their creditors' countries and without, side by side in
/// turns: the check the order step makes of every payment (one set of master-data answers for
/// the run), the list's verdict on every payment (its status column, as a sort by it or a
/// window full of rows asks it), and the order step. Goal: without, at most about twice with.
/// `*_with_ms` and `*_without_ms` the medians, `*_ratio` without against with.
void BM_StoredWithoutCountryPaired(benchmark::State &state)
{
    const qsizetype count = state.range(0);
    const std::optional<QString> with = documentOf(state, count);
    const std::optional<QString> without =
        with ? countrylessDocumentOf(state, count) : std::nullopt;
    if (!without)
        return;
    struct Figures {
        std::vector<double> check, list, step;
    };
    Figures figures[2];
    const InstructionFileWriter writer = orderWriter();
    for (auto _ : state) {
        double iteration = 0;
        for (int side = 0; side < 2; ++side) {
            const QString &path = side == 0 ? *with : *without;
            std::unique_ptr<Document> document = openDocument(path);
            if (!document) {
                state.SkipWithError("the document did not open");
                return;
            }
            const QList<Payment *> payments = openPayments(*document->managedObjectContext());
            if (payments.size() != count) {
                state.SkipWithError("the document holds another number of open payments");
                return;
            }
            // The first pass reads the payments' addresses from the file; both are timed over
            // payments as the window holds them.
            for (Payment *payment : payments)
                (void)payment->creditorAddress();
            auto started = Clock::now();
            {
                const auto lookups = writer.makeLookups();
                qsizetype refused = 0;
                for (Payment *payment : payments)
                    refused += writer.refusal(*payment, *lookups) ? 1 : 0;
                if (refused != 0) {
                    state.SkipWithError("the check refuses payments of the fixture");
                    return;
                }
            }
            const double check = millisecondsSince(started);
            started = Clock::now();
            qsizetype ready = 0;
            for (Payment *payment : payments)
                ready += statusImageName(*payment) == u"NewPayment" ? 1 : 0;
            const double list = millisecondsSince(started);
            if (ready != count) {
                state.SkipWithError("the list does not show every payment ready");
                return;
            }
            closeDocument(std::move(document));
            double step = 0;
            double peak = 0;
            if (runOrderStep(state, path, count, step, peak).isEmpty())
                return;
            figures[side].check.push_back(check);
            figures[side].list.push_back(list);
            figures[side].step.push_back(step);
            iteration += check + list + step;
        }
        state.SetIterationTime(iteration / 1000.0);
    }
    const auto report = [&](const char *name, std::vector<double> Figures::*part) {
        const double withMs = median(figures[0].*part);
        const double withoutMs = median(figures[1].*part);
        state.counters[std::string(name) + "_with_ms"] = withMs;
        state.counters[std::string(name) + "_without_ms"] = withoutMs;
        state.counters[std::string(name) + "_ratio"] = withMs > 0 ? withoutMs / withMs : 0;
    };
    report("check", &Figures::check);
    report("list", &Figures::list);
    report("step", &Figures::step);
}
BENCHMARK(BM_StoredWithoutCountryPaired)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// --- Saving -----------------------------------------------------------------------------------

/// Whether a benchmark opens the document's windows too, as the program does.
enum class Windows { none, shown };

/// A thousand payments spread evenly over the document get a new title and are saved as the
/// document's autosave saves, against the same rows written through SQLite's C API in one
/// transaction with the document's journal and syncing, each side on a copy of its own, in
/// turns: the payments' titles and the modification stamps of their information rows, which
/// the document sets on every save of a changed payment. Each side counts its own rounds, so
/// that every round changes every row. With \a windows shown, our side runs until the program
/// is idle after each save: the main window's list takes in the changes.
void saveSpreadChangesPaired(benchmark::State &state, Windows windows)
{
    const qsizetype count = state.range(0);
    const std::optional<QString> path = documentOf(state, count);
    if (!path)
        return;
    QTemporaryDir ourFolder;
    QTemporaryDir rawFolder;
    const QString ourPath = copyOf(*path, ourFolder);
    const QString rawPath = copyOf(*path, rawFolder);
    std::unique_ptr<Document> document;
    if (!ourPath.isEmpty())
        document = windows == Windows::shown ? openUntilIdle(ourPath) : openDocument(ourPath);
    if (!document || rawPath.isEmpty() ||
        (windows == Windows::shown && listedRows(*document) != count)) {
        state.SkipWithError("the document did not open");
        return;
    }
    // Closed after the raw side's file, as the user closes the window.
    const ClosedAtEnd closing{document};
    platform::ObjectContext &context = *document->managedObjectContext();
    const QList<Payment *> all = openPayments(context);
    if (all.size() != count) {
        state.SkipWithError("the document holds another number of open payments");
        return;
    }
    QList<Payment *> some;
    std::vector<qint64> keys;
    std::vector<qint64> infoKeys;
    for (qsizetype i = 0; i < 1000; ++i) {
        Payment *payment = all.at(i * count / 1000);
        some.append(payment);
        keys.push_back(payment->objectId().primaryKey);
        if (const EntityInfo *info = payment->info())
            infoKeys.push_back(info->objectId().primaryKey);
    }
    if (infoKeys.size() != keys.size()) {
        state.SkipWithError("a payment of the fixture has no information row");
        return;
    }
    sqlite3 *database = nullptr;
    sqlite3_open_v2(rawPath.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(database, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(database, "UPDATE BasePayment SET title = ? WHERE Z_PK = ?", -1, &update,
                       nullptr);
    sqlite3_stmt *stamp = nullptr;
    sqlite3_prepare_v2(database,
                       "UPDATE EntityInfo SET modificationDate = ?, modificationUser = ? "
                       "WHERE Z_PK = ?",
                       -1, &stamp, nullptr);
    const std::string user = platform::Clock::loginName().toStdString();
    int ourRound = 0;
    int rawRound = 0;
    bool saved = true;
    const auto runOurs = [&] {
        const auto started = Clock::now();
        const QString title = u"Geändert %1"_s.arg(++ourRound);
        // Each save at a moment of its own, as real saves are: the stamps change every round.
        platform::Clock::pinNow(bench::benchNow().addSecs(ourRound));
        for (Payment *payment : std::as_const(some))
            payment->setTitle(title);
        saved = saved && document->write(document->filePath()).has_value();
        if (windows == Windows::shown)
            runUntilIdle();
        return millisecondsSince(started);
    };
    const auto runRaw = [&] {
        const auto started = Clock::now();
        sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const std::string title = "Geändert " + std::to_string(++rawRound);
        for (const qint64 key : keys) {
            sqlite3_bind_text(update, 1, title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 2, key);
            sqlite3_step(update);
            sqlite3_reset(update);
        }
        const qint64 now = bench::benchNow().addSecs(rawRound).toMSecsSinceEpoch();
        for (const qint64 key : infoKeys) {
            sqlite3_bind_int64(stamp, 1, now);
            sqlite3_bind_text(stamp, 2, user.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(stamp, 3, key);
            sqlite3_step(stamp);
            sqlite3_reset(stamp);
        }
        saved = saved && sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        return millisecondsSince(started);
    };
    std::vector<double> ours, raw, ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        double ourTime = 0;
        double rawTime = 0;
        if (oursFirst) {
            ourTime = runOurs();
            rawTime = runRaw();
        } else {
            rawTime = runRaw();
            ourTime = runOurs();
        }
        oursFirst = !oursFirst;
        if (!saved) {
            state.SkipWithError("a side did not save");
            break;
        }
        state.SetIterationTime((ourTime + rawTime) / 1000.0);
        ours.push_back(ourTime);
        raw.push_back(rawTime);
        ratios.push_back(ourTime / rawTime);
    }
    platform::Clock::pinNow(bench::benchNow());
    sqlite3_finalize(update);
    sqlite3_finalize(stamp);
    sqlite3_close(database);
    if (windows == Windows::shown && listedRows(*document) != count) {
        state.SkipWithError("the main window lost rows");
        return;
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["raw_ms"] = median(raw);
    state.counters["ratio"] = median(ratios);
}

/// The store's side alone, without windows. Goal at 100,000: ratio ≤ 1.5.
void BM_SaveSpreadChangesPaired(benchmark::State &state)
{
    saveSpreadChangesPaired(state, Windows::none);
}
BENCHMARK(BM_SaveSpreadChangesPaired)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11);

/// With the document's windows open, as a user saves: the main window lists every payment and
/// takes in each save. Goals: ratio ≤ 1.5 at 100,000, growing no faster than n log n.
void BM_SaveSpreadChangesWindowPaired(benchmark::State &state)
{
    saveSpreadChangesPaired(state, Windows::shown);
}
BENCHMARK(BM_SaveSpreadChangesWindowPaired)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11);

/// `BM_OpenDocument` with notifications and reminders switched on, so that the notifications
/// observer reads every open payment as the document opens (the memory counters come from a
/// process of its own, with both switched off).
void BM_OpenDocumentNotifying(benchmark::State &state)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setValue(notificationKeys::shouldCreateNotification, true);
    defaults.setValue(notificationKeys::shouldCreateReminder, true);
    BM_OpenDocument(state);
    defaults.setValue(notificationKeys::shouldCreateNotification, false);
    defaults.setValue(notificationKeys::shouldCreateReminder, false);
}
BENCHMARK(BM_OpenDocumentNotifying)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    processStart.mainEntered = Clock::now();
    // As the program's start does.
    platform::Clock::readTimeZoneOnce();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    processStart.applicationMade = Clock::now();
    // A home of its own: the windows' settings and the master data stay out of the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    platform::Clock::pinNow(bench::benchNow());
    registerDocumentScenes();
    benchmark::Initialize(&argc, argv);
    processStart.masterDataBegun = Clock::now();
    processStart.startCPUMilliseconds = processCPUMilliseconds();
    const bool masterDataReady = bench::BundledMasterData::shared().isReady();
    processStart.masterDataReady = Clock::now();
    if (!masterDataReady) {
        qCritical("The bundled master data did not load: %s",
                  qUtf8Printable(bench::BundledMasterData::shared().error()));
        return 1;
    }
    // Only the documents of the sizes named, made in the folder `TARNWICK_BENCH_DOCUMENTS` names
    // before the runs that use them: a run whose memory is judged must not make its document.
    if (const QString sizes = qEnvironmentVariable("TARNWICK_BENCH_MAKE_DOCUMENTS");
        !sizes.isEmpty()) {
        int code = 0;
        for (const QString &size : sizes.split(u',', Qt::SkipEmptyParts)) {
            QString error;
            if (bench::paymentsDocument(size.toLongLong(), error).isEmpty()) {
                qCritical("The document of %s payments was not made: %s", qUtf8Printable(size),
                          qUtf8Printable(error));
                code = 1;
            }
        }
        bench::BundledMasterData::release();
        return code;
    }
    if (const QString open = qEnvironmentVariable(openColdVariable); !open.isEmpty()) {
        const int code = reportColdOpen(open);
        bench::BundledMasterData::release();
        return code;
    }
    if (const QString open = qEnvironmentVariable(openResidentVariable); !open.isEmpty()) {
        const int code = reportOpenResident(open);
        bench::BundledMasterData::release();
        return code;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::BundledMasterData::release();
    return 0;
}
