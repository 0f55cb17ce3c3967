#include <support/rules/paymentrulesfixture.h>

#include <mainwindow/paymentorderstep.h>
#include <mainwindow/savedfilesbar.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/supportfolder.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <paymentfiles/instructionfilewriter.h>
#include <paymentfiles/orderfilesfolder.h>
#include <paymentfiles/paymentorderwriting.h>
#include <platform/clock.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <rules/ibanformatsprovider.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

const QDateTime pinnedNow(QDate(2025, 3, 4), QTime(11, 0), QTimeZone::utc());

/// The IBAN formats the writers ask while they write a file, each question a moment at which
/// the step may be killed.
class CountingFormats final : public IBANFormatsProvider {
public:
    explicit CountingFormats(std::function<void()> asked)
        : m_asked(std::move(asked))
    {}
    std::optional<QString> format(const QString &countryCode) const override
    {
        m_asked();
        if (countryCode == u"CH"_s)
            return u"CH2!n5!n12!c"_s;
        return std::nullopt;
    }

private:
    std::function<void()> m_asked;
};

Address *address(platform::ObjectContext &context, const QString &name)
{
    Address *made = Address::insertNew(context);
    made->setName(name);
    made->setStreet(u"Bahnhofstrasse"_s);
    made->setBuildingNo(u"1"_s);
    made->setPostalCode(u"8001"_s);
    made->setCity(u"Zürich"_s);
    made->setCountryCode(u"CH"_s);
    return made;
}

/// Two ISO 20022 accounts whose files share one folder and one name, two open payments each.
void writeDocument(const QString &path, const QString &orders)
{
    auto store = platform::PersistentStore::open(path, documentModel(),
                                                 platform::PersistentStore::Kind::Document);
    ASSERT_TRUE(store);
    auto context = platform::ObjectContext::create(*store);
    ASSERT_TRUE(context);
    platform::ObjectContext &document = **context;
    const QString numbers[] = {u"CH89 0023 5000 0123 4567 8"_s, u"CH56 0483 5012 3456 7800 9"_s};
    for (const QString &number : numbers) {
        auto *account = DebitAccount::create(document);
        account->setName(u"Konto "_s + number.right(3));
        account->setNumber(number);
        account->setRawFormat(qint32(DebitAccount::Format::iso));
        account->setIsDone(true);
        account->setAddress(address(document, u"Muster AG"_s));
        account->setStorageLocation(orders);
        account->setFileTemplate(u"Zahlungen.xml"_s);
        for (int each = 1; each <= 2; ++each) {
            Payment *payment = Payment::insertNew(document);
            payment->setTitle(u"Miete"_s);
            payment->setRawType(rawValue(PaymentKind::iban));
            payment->setRawViewType(rawValue(PaymentViewType::national));
            payment->setAmount(platform::Decimal(100 * each));
            payment->setCurrency(u"CHF"_s);
            payment->setCreditorAccountID(u"CH93 0076 2011 6238 5295 7"_s);
            payment->setCreditorAddress(address(document, u"Anna Beispiel"_s));
            payment->setCreditorAgentAddress(address(document, u"Test Bank AG"_s));
            payment->setDebitAccount(account);
            payment->setExecutionDate(QDate(2025, 3, 5).startOfDay());
            payment->setIsDone(true);
        }
    }
    ASSERT_TRUE(document.save());
}

template<typename T>
QList<T *> all(platform::ObjectContext &context, const platform::FetchRequest &request)
{
    QList<T *> found;
    if (const auto fetched = context.fetch(request))
        for (platform::ManagedObject *object : *fetched)
            if (T *each = dynamic_cast<T *>(object))
                found.append(each);
    return found;
}

/// Tells the test that the step starts now.
void ready()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

void settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

// Run by the tests below in a process of their own, which they kill at one point of the step
// (or of its undo), or at a moment of their choosing.
TEST(OrderStepInterruption, MakesOrdersUntilKilled)
{
    const QString path = qEnvironmentVariable("TARNWICK_ORDER_DOCUMENT");
    if (path.isEmpty())
        GTEST_SKIP() << "Run by the kill tests of the order step";
    const int killAt = qEnvironmentVariableIntValue("TARNWICK_ORDER_KILL_AT");
    const bool undoing = qEnvironmentVariableIsSet("TARNWICK_ORDER_UNDO");
    // Undoing, the points counted are those of the undo, after the orders are made.
    bool counting = !undoing;
    int events = 0;
    const auto count = [&] {
        if (counting && ++events == killAt)
            ::kill(::getpid(), SIGKILL);
    };
    test::PaymentRulesFixture rules;
    platform::Clock::pinNow(pinnedNow);
    auto store = platform::PersistentStore::open(path, documentModel(),
                                                 platform::PersistentStore::Kind::Document);
    ASSERT_TRUE(store);
    auto opened = platform::ObjectContext::create(*store);
    ASSERT_TRUE(opened);
    platform::ObjectContext &context = **opened;
    platform::UndoManager undo;
    context.setUndoManager(&undo);
    settlePaymentOrderFiles(paymentOrderFilesRecord(path), context);

    QWidget window;
    SavedFilesBar bar(&window);
    PaymentOrderStep step(&window, &bar, [](const AlertDescription &alert, auto &&...) {
        ADD_FAILURE() << alert.messageText.toStdString() << alert.informativeText.toStdString();
    });
    QTemporaryDir settings;
    platform::UserDefaults defaults(settings.filePath(u"userdefaults"_s));
    step.setUserDefaults(&defaults);
    step.setInstructionFileWriter(InstructionFileWriter(std::make_shared<CountingFormats>(count)));
    step.setFileDeletionQuestion([](const QStringList &) { return true; });
    step.setDocumentWriting(
        [&] {
            count();
            const bool written = context.save().has_value();
            count();
            return written;
        },
        [path] { return paymentOrderFilesRecord(path); });
    step.setContext(&context);
    if (qEnvironmentVariableIsSet("TARNWICK_ORDER_NO_WRITING")) {
        // The first byte the step writes kills it (SIGXFSZ): when the key of the names of its
        // files is still to be made, that is the key's first byte.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    if (!undoing)
        ready();
    step.makeInstruction(all<Payment>(context, Payment::fetchRequest()));
    settle();
    ASSERT_EQ(all<PaymentInstruction>(context, PaymentInstruction::fetchRequest()).size(), 2);
    if (undoing) {
        // Undone as the Edit menu does, the files deleted as the user allowed.
        counting = true;
        ready();
        ASSERT_TRUE(undo.undo());
        settle();
        ASSERT_TRUE(all<PaymentInstruction>(context, PaymentInstruction::fetchRequest()).isEmpty());
    }
    std::printf("events=%d\n", events);
    std::fflush(stdout);
}

/// Kills the order step of a small document at every point it can be cut, and at moments of
/// chance, and opens the document again as the program does: the payments are then either
/// ordered, each order with its file, or open with no file left behind.
class OrderStepKillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(QDir().mkpath(orders()));
        ASSERT_NO_FATAL_FAILURE(writeDocument(pristine(), orders()));
    }

    QString pristine() const { return m_folder.filePath(u"pristine.db"_s); }
    QString document() const { return m_folder.filePath(u"Konto.db"_s); }
    QString orders() const { return m_folder.filePath(u"Zahlungen"_s); }

    /// The document as it was made, with no order file.
    void restore() const
    {
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
            QFile::remove(document() + suffix);
        QFile::remove(paymentOrderFilesRecord(document()));
        QDir(orders()).removeRecursively();
        QDir().mkpath(orders());
        QFile::copy(pristine(), document());
    }

    struct Run {
        QProcess::ExitStatus ended = QProcess::NormalExit;
        QString output;
        /// From the start of the step to the end of the process.
        qint64 milliseconds = 0;
    };

    /// Runs the step in a process of its own. With \a killAfter, the process is killed once
    /// that many milliseconds have passed since the step started.
    Run run(int killAt, bool undoing = false, std::optional<int> killAfter = {},
            bool writingNothing = false) const
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"TARNWICK_ORDER_DOCUMENT"_s, document());
        environment.insert(u"TARNWICK_ORDER_KILL_AT"_s, QString::number(killAt));
        if (undoing)
            environment.insert(u"TARNWICK_ORDER_UNDO"_s, u"1"_s);
        if (writingNothing)
            environment.insert(u"TARNWICK_ORDER_NO_WRITING"_s, u"1"_s);
        child.setProcessEnvironment(environment);
        QEventLoop loop;
        QElapsedTimer step;
        QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
            if (step.isValid() || !child.canReadLine())
                return;
            step.start();
            if (killAfter)
                QTimer::singleShot(*killAfter, &loop, [&child] { child.kill(); });
        });
        QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=OrderStepInterruption.MakesOrdersUntilKilled"_s});
        loop.exec();
        EXPECT_EQ(child.state(), QProcess::NotRunning) << "the child neither ended nor died";
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
        return {child.exitStatus(), QString::fromUtf8(child.readAllStandardOutput()),
                step.isValid() ? step.elapsed() : 0};
    }

    static int eventsOf(const QString &output)
    {
        const QRegularExpressionMatch match = QRegularExpression(u"events=(\\d+)"_s).match(output);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    enum class Outcome { open, ordered };

    /// Opens the document as the program does and checks that it and the order folder agree.
    Outcome reopen() const
    {
        auto store = platform::PersistentStore::open(document(), documentModel(),
                                                     platform::PersistentStore::Kind::Document);
        EXPECT_TRUE(store);
        if (!store)
            return Outcome::open;
        auto opened = platform::ObjectContext::create(*store);
        EXPECT_TRUE(opened);
        if (!opened)
            return Outcome::open;
        platform::ObjectContext &context = **opened;
        settlePaymentOrderFiles(paymentOrderFilesRecord(document()), context);
        EXPECT_FALSE(QFile::exists(paymentOrderFilesRecord(document())));

        const QStringList files =
            QDir(orders()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        const QList<PaymentInstruction *> made =
            all<PaymentInstruction>(context, PaymentInstruction::fetchRequest());
        const QList<Payment *> payments = all<Payment>(context, Payment::fetchRequest());
        EXPECT_EQ(payments.size(), 4);
        if (made.isEmpty()) {
            EXPECT_TRUE(files.isEmpty()) << files.join(u' ').toStdString();
            for (const Payment *payment : payments)
                EXPECT_EQ(payment->listGroup(), SidebarGroup::payments);
            return Outcome::open;
        }
        // Both orders or none: they are made in one commit.
        EXPECT_EQ(made.size(), 2);
        QStringList named;
        for (const PaymentInstruction *order : made) {
            const QString path = order->path().value_or(QString());
            named.append(QFileInfo(path).fileName());
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray content = file.readAll();
            // The file of this very order: its message and its two payments.
            EXPECT_TRUE(content.contains("<MsgId>" + order->id().value_or(QString()).toUtf8()))
                << path.toStdString();
            EXPECT_TRUE(content.contains("<NbOfTxs>2</NbOfTxs>")) << path.toStdString();
        }
        named.sort();
        EXPECT_EQ(files, named);
        EXPECT_EQ(named, QStringList({u"Zahlungen-1.xml"_s, u"Zahlungen.xml"_s}));
        for (const Payment *payment : payments)
            EXPECT_EQ(payment->listGroup(), SidebarGroup::sent);
        return Outcome::ordered;
    }

    QTemporaryDir m_folder;
};

TEST_F(OrderStepKillTest, KilledAtAnyPointLeavesOrdersWithTheirFilesOrOpenPaymentsAndNoFile)
{
    restore();
    const Run whole = run(0);
    ASSERT_EQ(whole.ended, QProcess::NormalExit) << whole.output.toStdString();
    const int events = eventsOf(whole.output);
    // The writers ask for formats, and the commit is two points.
    ASSERT_GE(events, 3) << whole.output.toStdString();
    EXPECT_EQ(reopen(), Outcome::ordered);

    QList<Outcome> outcomes;
    for (int killAt = 1; killAt <= events; ++killAt) {
        SCOPED_TRACE(killAt);
        restore();
        EXPECT_EQ(run(killAt).ended, QProcess::CrashExit);
        outcomes.append(reopen());
    }
    // Killed before the commit the payments are open, after it they are ordered.
    EXPECT_EQ(outcomes.first(), Outcome::open);
    EXPECT_EQ(outcomes.last(), Outcome::ordered);
}

TEST_F(OrderStepKillTest, KilledWhileUndoingLeavesOrdersWithTheirFilesOrOpenPaymentsAndNoFile)
{
    restore();
    const Run whole = run(0, true);
    ASSERT_EQ(whole.ended, QProcess::NormalExit) << whole.output.toStdString();
    const int events = eventsOf(whole.output);
    ASSERT_GE(events, 2) << whole.output.toStdString();
    EXPECT_EQ(reopen(), Outcome::open);

    QList<Outcome> outcomes;
    for (int killAt = 1; killAt <= events; ++killAt) {
        SCOPED_TRACE(killAt);
        restore();
        EXPECT_EQ(run(killAt, true).ended, QProcess::CrashExit);
        outcomes.append(reopen());
    }
    EXPECT_EQ(outcomes.first(), Outcome::ordered);
    EXPECT_EQ(outcomes.last(), Outcome::open);
}

TEST_F(OrderStepKillTest, KilledAtMomentsOfChanceLeavesAConsistentDocument)
{
    // The moments are drawn over the length of the step in a whole run (or its undo); which
    // outcome each gives is chance, and every one must agree with the folder.
    for (const bool undoing : {false, true}) {
        SCOPED_TRACE(undoing ? "undoing" : "ordering");
        restore();
        const Run whole = run(0, undoing);
        ASSERT_EQ(whole.ended, QProcess::NormalExit) << whole.output.toStdString();
        const int length = int(std::max<qint64>(whole.milliseconds, 1));
        const quint32 seed = QRandomGenerator::system()->generate();
        SCOPED_TRACE(seed);
        QRandomGenerator chance(seed);
        for (int round = 0; round < 6; ++round) {
            const int moment = chance.bounded(length);
            SCOPED_TRACE(moment);
            restore();
            run(0, undoing, moment);
            reopen();
        }
    }
}

/// The key of the names of files on their way, in the data folder the step's process shares
/// with the test.
QString keyPath()
{
    return QDir(applicationSupportFolderURL().value_or(QString())).filePath(u"orderfiles.key"_s);
}

void removeAt(const QString &path)
{
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(path).toStdString(), ignored);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray randomKey()
{
    QByteArray key(32, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(key.data()), 8);
    return key;
}

// Whatever a kill, a crash or the user left at the key's name, the step replaces it with a key
// it can prove its names with, and the next open gives the files their names.
TEST_F(OrderStepKillTest, KilledAfterTheStepWhateverBecameOfTheKeyLeavesOrdersWithTheirFiles)
{
    restore();
    const Run whole = run(0);
    ASSERT_EQ(whole.ended, QProcess::NormalExit) << whole.output.toStdString();
    const int events = eventsOf(whole.output);
    ASSERT_GE(events, 3) << whole.output.toStdString();
    ASSERT_EQ(reopen(), Outcome::ordered);
    // With the key as it is; and the test's process has proven names with it, as a program that
    // stays open has.
    restore();
    EXPECT_EQ(run(events).ended, QProcess::CrashExit);
    ASSERT_EQ(reopen(), Outcome::ordered);

    const QString key = keyPath();
    const QString elsewhere = m_folder.filePath(u"elsewhere.key"_s);
    const QByteArray elsewhereKey = randomKey();
    ASSERT_NO_FATAL_FAILURE(writeFile(elsewhere, elsewhereKey));
    const struct {
        const char *what;
        std::function<void()> make;
        bool killedWhileFirstWritten = false;
    } cases[] = {
        {"made anew", [&] { writeFile(key, randomKey()); }},
        {"killed while first written", [] {}, true},
        {"empty", [&] { writeFile(key, {}); }},
        {"short", [&] { writeFile(key, randomKey().left(5)); }},
        {"a link to a key", [&] { QFile::link(elsewhere, key); }},
        {"a FIFO", [&] { ::mkfifo(QFile::encodeName(key).constData(), 0600); }},
        {"a folder",
         [&] {
             QDir().mkpath(key);
             writeFile(key + u"/inside"_s, "kept");
         }},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        restore();
        removeAt(key);
        each.make();
        if (each.killedWhileFirstWritten) {
            EXPECT_EQ(run(0, false, {}, true).ended, QProcess::CrashExit);
            // Killed in the key's writing: no whole key is there.
            EXPECT_NE(QFileInfo(key).size(), 32);
            restore();
        }
        EXPECT_EQ(run(events).ended, QProcess::CrashExit);
        EXPECT_EQ(reopen(), Outcome::ordered);
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(key).constData(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_size, 32);
    }
    // A link is replaced itself, never written through.
    EXPECT_EQ(contentOf(elsewhere), elsewhereKey);
}

// Files whose names the program can no longer prove its own (the key was made anew, a record
// names another tag, no key could be kept) are neither moved nor removed, their record stays, and
// the open says which order's file lies where under which name.
TEST_F(OrderStepKillTest, FilesThisProgramCannotProveItsOwnStayAndAreNamedWithTheirOrders)
{
    restore();
    const Run whole = run(0);
    ASSERT_EQ(whole.ended, QProcess::NormalExit) << whole.output.toStdString();
    const int events = eventsOf(whole.output);
    ASSERT_GE(events, 3) << whole.output.toStdString();

    const QString key = keyPath();
    const QString data = QFileInfo(key).path();
    const QString dataAside = m_folder.filePath(u"data-aside"_s);
    const QString record = paymentOrderFilesRecord(document());
    // Each temporary file of the record under a well-formed name whose tag is another.
    const auto retag = [&] {
        QJsonObject object = QJsonDocument::fromJson(contentOf(record)).object();
        QJsonArray files = object.value(u"files"_s).toArray();
        for (qsizetype index = 0; index < files.size(); ++index) {
            QJsonObject entry = files.at(index).toObject();
            const QString temporary = entry.value(u"temporary"_s).toString();
            QString other = temporary;
            const qsizetype last = other.size() - int(strlen(".part")) - 1;
            other[last] = other.at(last) == u'0' ? u'1' : u'0';
            ASSERT_TRUE(QFile::rename(temporary, other));
            entry.insert(u"temporary"_s, other);
            files.replace(index, entry);
        }
        object.insert(u"files"_s, files);
        writeFile(record, QJsonDocument(object).toJson());
    };
    const struct {
        const char *what;
        std::function<void()> before;
        std::function<void()> after;
    } cases[] = {
        {"key made anew after the kill", [] {}, [&] { writeFile(key, randomKey()); }},
        {"a tag that is not this key's", [] {}, retag},
        {"no key could be kept",
         [&] {
             ASSERT_TRUE(QDir().rename(data, dataAside));
             writeFile(data, "no folder");
         },
         [&] {
             removeAt(data);
             ASSERT_TRUE(QDir().rename(dataAside, data));
         }},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        restore();
        ASSERT_NO_FATAL_FAILURE(each.before());
        EXPECT_EQ(run(events).ended, QProcess::CrashExit);
        ASSERT_NO_FATAL_FAILURE(each.after());
        const QStringList left =
            QDir(orders()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        ASSERT_EQ(left.size(), 2);
        QList<QByteArray> contents;
        for (const QString &name : left)
            contents.append(contentOf(orders() + u'/' + name));

        auto store = platform::PersistentStore::open(document(), documentModel(),
                                                     platform::PersistentStore::Kind::Document);
        ASSERT_TRUE(store);
        auto opened = platform::ObjectContext::create(*store);
        ASSERT_TRUE(opened);
        platform::ObjectContext &context = **opened;
        QList<UnsettledOrderFile> expected;
        for (const PaymentInstruction *order :
             all<PaymentInstruction>(context, PaymentInstruction::fetchRequest())) {
            const QString destination = QFileInfo(order->path().value_or(QString())).fileName();
            const auto file = std::find_if(left.begin(), left.end(), [&](const QString &name) {
                return contentOf(orders() + u'/' + name)
                    .contains("<MsgId>" + order->id().value_or(QString()).toUtf8());
            });
            ASSERT_NE(file, left.end());
            // They lie outside the document's folder, and their record's entries are proven
            // by no key either: they are counted, never named.
            expected.append({order->name().value_or(QString()),
                             QFileInfo(orders()).canonicalFilePath(), *file, destination, false});
        }
        ASSERT_EQ(expected.size(), 2);
        const auto sorted = [](QList<UnsettledOrderFile> files) {
            std::sort(files.begin(), files.end(), [](const auto &one, const auto &other) {
                return one.temporaryName < other.temporaryName;
            });
            return files;
        };
        // Told at every open until the files are dealt with.
        for (int open = 0; open < 2; ++open) {
            EXPECT_EQ(sorted(settlePaymentOrderFiles(record, context)), sorted(expected));
            EXPECT_TRUE(QFile::exists(record));
            EXPECT_EQ(
                QDir(orders()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                left);
            for (qsizetype index = 0; index < left.size(); ++index)
                EXPECT_EQ(contentOf(orders() + u'/' + left.at(index)), contents.at(index));
        }
    }
}

// Run by the test below in a process of its own: holds the data folder's lock, as a program of
// the user stopped (SIGSTOP) while it writes the key does, until the test ends it.
TEST(OrderFilesKeyHolder, HoldsTheDataFolderUntilEnded)
{
    if (!qEnvironmentVariableIsSet("TARNWICK_HOLD_ORDER_FILES_KEY"))
        GTEST_SKIP() << "Run by the test of a held key";
    const QString data = QFileInfo(keyPath()).path();
    const int folder = ::open(QFile::encodeName(data).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// The key is missing and another program of the user holds the data folder without ever letting
// go: the step makes its orders and files all the same, with the key of its process, writes no
// key, and an open after a kill tells of the files nothing can prove instead of waiting.
TEST_F(OrderStepKillTest, AKeyLockHeldByAStoppedProgramStopsNeitherTheStepNorTheOpen)
{
    restore();
    const Run whole = run(0);
    ASSERT_EQ(whole.ended, QProcess::NormalExit) << whole.output.toStdString();
    const int events = eventsOf(whole.output);
    ASSERT_GE(events, 3) << whole.output.toStdString();

    const QString key = keyPath();
    removeAt(key);
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TARNWICK_HOLD_ORDER_FILES_KEY"_s, u"1"_s);
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(),
                 {u"--gtest_filter=OrderFilesKeyHolder.HoldsTheDataFolderUntilEnded"_s});
    // Its test runner speaks first; the lock is held once it says so.
    QByteArray said;
    while (said != "held" && holder.state() != QProcess::NotRunning) {
        if (holder.canReadLine())
            said = holder.readLine().trimmed();
        else
            holder.waitForReadyRead(-1);
    }
    ASSERT_EQ(said, "held") << holder.readAllStandardError().toStdString();

    restore();
    EXPECT_EQ(run(0).ended, QProcess::NormalExit);
    EXPECT_EQ(reopen(), Outcome::ordered);
    EXPECT_FALSE(QFileInfo::exists(key));

    restore();
    EXPECT_EQ(run(events).ended, QProcess::CrashExit);
    const QStringList left =
        QDir(orders()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    ASSERT_EQ(left.size(), 2);
    for (const QString &name : left)
        EXPECT_TRUE(OrderFilesFolder::hasTemporaryForm(name)) << name.toStdString();
    auto store = platform::PersistentStore::open(document(), documentModel(),
                                                 platform::PersistentStore::Kind::Document);
    ASSERT_TRUE(store);
    auto opened = platform::ObjectContext::create(*store);
    ASSERT_TRUE(opened);
    const QList<UnsettledOrderFile> told =
        settlePaymentOrderFiles(paymentOrderFilesRecord(document()), **opened);
    ASSERT_EQ(told.size(), 2);
    for (const UnsettledOrderFile &file : told) {
        EXPECT_TRUE(left.contains(file.temporaryName)) << file.temporaryName.toStdString();
        EXPECT_FALSE(file.order.isEmpty());
    }
    EXPECT_EQ(QDir(orders()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              left);
    EXPECT_TRUE(QFile::exists(paymentOrderFilesRecord(document())));
    EXPECT_FALSE(QFileInfo::exists(key));

    holder.kill();
    holder.waitForFinished(-1);
}

} // namespace
} // namespace tarnwick
