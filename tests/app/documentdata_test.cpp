#include <support/platform/loopingtable.h>
#include <support/platform/migrationstores.h>

#include <app/document.h>
#include <app/documentcontroller.h>
#include <app/erroralert.h>
#include <model/basepayment.h>
#include <model/documentmodel.h>
#include <model/masterdatamodel.h>
#include <model/olddocumentmodels.h>
#include <platform/store/documentlock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/store/storemodel.h>
#include <platform/store/storerepair.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

const QString entered = u"CH9300762011623852957"_s;
const QString added = u"CH5604835012345678009"_s;
const QString forged = u"CH5800791123000889012"_s;

// SQL run on the file as another program would, with SQLite's defaults: what a forger can do.
void forge(const QString &path, const QString &sql)
{
    sqlite3 *database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    char *message = nullptr;
    const int code = sqlite3_exec(database, sql.toUtf8().constData(), nullptr, nullptr, &message);
    EXPECT_EQ(code, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(database);
}

qint64 count(const QString &path, const QString &sql)
{
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(database, sql.toUtf8().constData(), -1, &statement, nullptr);
    const qint64 value = statement && sqlite3_step(statement) == SQLITE_ROW
                             ? sqlite3_column_int64(statement, 0)
                             : -1;
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return value;
}

/// The creditor accounts of the document's payments, as the file holds them, oldest first.
QStringList storedAccounts(const QString &path)
{
    auto store = platform::PersistentStore::open(path, documentModel());
    if (!store)
        return {u"not opened"_s};
    auto context = platform::ObjectContext::create(*store);
    platform::FetchRequest request = Payment::fetchRequest();
    const auto payments = (*context)->fetch(request);
    QStringList accounts;
    for (platform::ManagedObject *object : payments.value_or(QList<platform::ManagedObject *>()))
        accounts.append(object->value(u"creditorAccountID"_s).toString());
    std::sort(accounts.begin(), accounts.end());
    return accounts;
}

class ForeignSQL : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.autosaveDelay = std::chrono::hours(1);
        services.runAlert = [this](const AlertDescription &alert) {
            asked.append(alert);
            return answer;
        };
        // The program's own repair, on its thread; only the alerts are the test's.
        services.documentServices = DocumentServices::system();
        services.documentServices.runAlert = [](const AlertDescription &) { return 0; };
        controller = std::make_unique<DocumentController>(defaults, services);
    }

    /// Opens the file as the program does; the document, or none with the error.
    std::pair<Document *, std::optional<platform::Error>> open(const QString &path)
    {
        std::optional<std::pair<Document *, std::optional<platform::Error>>> result;
        controller->openDocument(path, false, [&](Document *document, bool, const auto &error) {
            result.emplace(document, error);
        });
        // The repair, when the user chose it, runs on a thread of its own first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60'000));
        return result.value_or(std::pair<Document *, std::optional<platform::Error>>{});
    }

    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    DocumentController::Services services;
    std::unique_ptr<DocumentController> controller;
    QList<AlertDescription> asked;
    int answer = 0;
};

/// Makes a database at \a path with \a sql, as another program would.
void makeDatabase(const QString &path, const QString &sql)
{
    sqlite3 *database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &database,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(database, sql.toUtf8().constData(), nullptr, nullptr, &message),
              SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(database);
}

// A file that is no Tarnwick document is refused with words that name it and say what it is,
// never a code; only a document of a newer Tarnwick is said to be one. Nothing in it changes.
TEST_F(ForeignSQL, AFileThatIsNoDocumentIsRefusedNamingItAndWhy)
{
    const auto storeOf = [](const QString &name, const QString &version) {
        platform::ModelBuilder builder(name, version);
        builder.entity(u"Payment"_s).attribute(u"title"_s, platform::AttributeType::String);
        return *builder.build();
    };
    const QString notADocument = u"errors.document.not_a_document.title"_s;
    const QString otherDatabase = u"errors.document.other_database"_s;
    const struct {
        const char *name;
        std::function<void(const QString &path)> make;
        QString title;
        QString reason;
    } cases[] = {
        {"Notizen.tarnwick2",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("Einkaufsliste\nBrot, Milch, Kaese\n" + QByteArray(600, 'x'));
         },
         notADocument, u"errors.document.not_a_document"_s},
        {"kurz.tarnwick2",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("hallo\n");
         },
         notADocument, u"errors.document.not_a_document"_s},
        {"Ordner.tarnwick2", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); },
         u"errors.document.folder.title"_s, u"errors.document.folder"_s},
        {"places.tarnwick2",
         [](const QString &path) {
             makeDatabase(path, u"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT);"
                                u"INSERT INTO moz_places (url) VALUES ('https://example.org')"_s);
         },
         notADocument, otherDatabase},
        {"Fremd.tarnwick2",
         [](const QString &path) {
             makeDatabase(path, u"CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, "
                                u"Z_UUID VARCHAR(255), Z_PLIST BLOB);"
                                u"INSERT INTO Z_METADATA VALUES (1, 'x', NULL)"_s);
         },
         notADocument, otherDatabase},
        {"Stammdaten.tarnwick2",
         [](const QString &path) {
             test::writeStore(path, masterDataModel(), [](platform::ObjectContext &) {});
         },
         notADocument, otherDatabase},
        {"Andere.tarnwick2",
         [&](const QString &path) {
             test::writeStore(path, storeOf(u"Accounting"_s, u"9"_s),
                              [](platform::ObjectContext &) {});
         },
         notADocument, otherDatabase},
        {"Unbekannt.tarnwick2",
         [&](const QString &path) {
             test::writeStore(path, storeOf(u"Document"_s, u"2"_s),
                              [](platform::ObjectContext &) {});
         },
         notADocument, otherDatabase},
        {"Neu.tarnwick2",
         [&](const QString &path) {
             test::writeStore(path, storeOf(u"Document"_s, u"5"_s),
                              [](platform::ObjectContext &) {});
         },
         u"errors.document.newer_version.title"_s, u"errors.incompatible_db"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString path = folder.filePath(name);
        c.make(path);
        const QByteArray before = QFileInfo(path).isDir() ? QByteArray() : test::fileBytes(path);

        asked.clear();
        const auto refused = open(path);
        EXPECT_EQ(refused.first, nullptr);
        ASSERT_TRUE(refused.second);
        // Nothing to repair or convert was offered: the program's alert is the only one.
        EXPECT_TRUE(asked.isEmpty());
        controller->presentError(*refused.second);
        ASSERT_EQ(asked.size(), 1);
        const AlertDescription &alert = asked.first();
        EXPECT_EQ(alert.messageText, LocalizedStrings::formatValue(c.title, name));
        EXPECT_EQ(alert.informativeText, LocalizedStrings::lookup(c.reason));
        // As the alert without words of its error showed it: "StoreError 0".
        const QString code = u"%1 %2"_s.arg(refused.second->domain).arg(refused.second->code);
        for (const QString &text : {alert.messageText, alert.informativeText}) {
            EXPECT_FALSE(text.contains(refused.second->domain)) << text.toStdString();
            EXPECT_FALSE(text.contains(code)) << text.toStdString();
        }
        EXPECT_TRUE(controller->documents().isEmpty());
        if (!before.isEmpty()) {
            EXPECT_EQ(test::fileBytes(path), before);
        }
    }
}

/// Every file in \a folder, hidden ones too, with its bytes.
QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        files.insert(name, test::fileBytes(dir.filePath(name)));
    return files;
}

/// Runs \a sql on the database \a made as its own program would and leaves at \a path what that
/// program leaves when it is killed right then: the files, with their log and its index or their
/// journal, copied while its connection is still open.
void leaveAsKilled(const QString &made, const QString &sql, const QString &path)
{
    sqlite3 *database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(made.toUtf8().constData(), &database,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(database, sql.toUtf8().constData(), nullptr, nullptr, &message),
              SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
        if (QFileInfo::exists(made + suffix)) {
            EXPECT_TRUE(QFile::copy(made + suffix, path + suffix));
        }
    }
    sqlite3_close_v2(database);
}

/// Makes the file \a bytes long with zeros at its end, where SQLite reads no page of a journal
/// or a log; a size of 0 leaves it as it is.
void growTo(const QString &path, qint64 bytes)
{
    if (bytes > 0) {
        QFile file(path);
        ASSERT_TRUE(file.resize(bytes));
    }
}

// A journal or log larger than what an examination follows in memory.
constexpr qint64 pastFollowed = 33 * 1024 * 1024;

const QString ownerWithLog = u"PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "_s;
// A transaction larger than SQLite's page cache writes pages into the file before it commits.
const QString ownerMidTransaction = u"PRAGMA cache_size=1; BEGIN; "_s;

// Another program's database is told apart from a document without changing anything: its
// write-ahead log is not written into it, its hot journal not rolled back, nothing beside it is
// made or removed, and the alert that says nothing was changed is true. A metadata table whose
// value is computed is never computed.
TEST_F(ForeignSQL, AnotherProgramsDatabaseIsRefusedWithNothingInItOrBesideItChanged)
{
    const QString tables = u"CREATE TABLE sales (id INTEGER PRIMARY KEY, item TEXT); "
                           u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           u"WHERE i < 400) INSERT INTO sales (item) "
                           u"SELECT printf('%.200c', 'x') FROM n; "_s;
    const struct {
        const char *name;
        QString sql;
        const char *companion;
        qint64 companionBytes;
    } cases[] = {
        {"owner killed with its write-ahead log", ownerWithLog + tables, "-wal", 0},
        {"owner killed with a hot journal",
         tables + ownerMidTransaction + u"UPDATE sales SET item = item || 'y'"_s, "-journal", 0},
        // Past what is followed in memory: told at once, from the file as it lies.
        {"owner killed with a log of 33 MB", ownerWithLog + tables, "-wal", pastFollowed},
        {"owner killed with a hot journal of 33 MB",
         tables + ownerMidTransaction + u"UPDATE sales SET item = item || 'y'"_s, "-journal",
         pastFollowed},
        // Written as a cheap value first: SQLite would compute the dear one at every insert. Once
        // computed, it ends in an error after the long text: the refusal as another program's
        // database shows that it never was.
        {"metadata computed as texts of 600 MB",
         u"CREATE TABLE Z_METADATA (key TEXT PRIMARY KEY, value TEXT GENERATED ALWAYS AS "
         u"('x') VIRTUAL); "
         u"INSERT INTO Z_METADATA (key) VALUES ('modelName'), ('versionIdentifier'), "
         u"('versionHash'); PRAGMA writable_schema=ON; "
         u"UPDATE sqlite_schema SET sql = 'CREATE TABLE Z_METADATA (key TEXT PRIMARY KEY, "
         u"value TEXT GENERATED ALWAYS AS (printf(''%.*c'', 600000000, ''x'') || "
         u"abs(-9223372036854775808)) VIRTUAL)' "
         u"WHERE name = 'Z_METADATA'"_s,
         nullptr, 0},
        // More entries than SQLite looks at in an examination: refused as another database, not
        // taken for an open the user called off.
        {"a schema far larger than a store's",
         u"CREATE TABLE Z_METADATA (key TEXT PRIMARY KEY, value TEXT); PRAGMA writable_schema=ON; "
         u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
         u"INSERT INTO sqlite_schema SELECT 'view', 'v' || i, 'v' || i, 0, "
         u"'CREATE VIEW v' || i || ' AS SELECT 1' FROM n"_s,
         nullptr, 0},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString made = folder.filePath(u"made%1.db"_s.arg(index));
        const QString place = folder.filePath(u"case%1"_s.arg(index++));
        ASSERT_TRUE(QDir().mkpath(place));
        const QString path = QDir(place).filePath(u"Kasse.tarnwick2"_s);
        ASSERT_NO_FATAL_FAILURE(leaveAsKilled(made, c.sql, path));
        if (c.companion) {
            ASSERT_GT(QFileInfo(path + QString::fromLatin1(c.companion)).size(), 0);
            ASSERT_NO_FATAL_FAILURE(
                growTo(path + QString::fromLatin1(c.companion), c.companionBytes));
        }
        const QMap<QString, QByteArray> before = folderBytes(place);

        asked.clear();
        const auto refused = open(path);
        EXPECT_EQ(refused.first, nullptr);
        ASSERT_TRUE(refused.second);
        EXPECT_TRUE(asked.isEmpty());
        controller->presentError(*refused.second);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().messageText,
                  LocalizedStrings::formatValue(u"errors.document.not_a_document.title"_s,
                                                u"Kasse.tarnwick2"_s));
        EXPECT_EQ(asked.first().informativeText,
                  LocalizedStrings::lookup(u"errors.document.other_database"_s));
        EXPECT_EQ(folderBytes(place), before);
        EXPECT_TRUE(controller->documents().isEmpty());
    }
}

// A document whose own program ended while writing it, leaving a write-ahead log or a hot journal,
// opens as it always did: with what that program last saved, the log or journal settled.
TEST_F(ForeignSQL, ADocumentWhoseProgramEndedMidwayOpensWithWhatItLastSaved)
{
    const QString forgedAccount =
        u"UPDATE BasePayment SET creditorAccountID = '%1'; "_s.arg(forged);
    const QString grown = u"CREATE TABLE grown (x BLOB); "
                          u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          u"WHERE i < 200) INSERT INTO grown SELECT zeroblob(3000) FROM n; "_s;
    // What a save of this program writes: rows of its own tables, the schema left as it is.
    const QString moreRows =
        u"CREATE TEMP TABLE copied AS SELECT * FROM BasePayment, (WITH RECURSIVE n(i) AS "
        u"(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) SELECT i FROM n); "
        u"UPDATE copied SET Z_PK = Z_PK + i; ALTER TABLE copied DROP COLUMN i; "
        u"INSERT INTO BasePayment SELECT * FROM copied; "_s;
    const struct {
        const char *name;
        QString sql;
        const char *companion;
        QString account;
        qint64 companionBytes;
    } cases[] = {
        {"write-ahead log", ownerWithLog + forgedAccount, "-wal", forged, 0},
        {"hot journal", ownerMidTransaction + forgedAccount + grown, "-journal", entered, 0},
        // Past what an examination follows in memory: the file as it lies tells a document, and
        // SQLite settles its log or journal as before.
        {"write-ahead log of 33 MB", ownerWithLog + forgedAccount, "-wal", forged, pastFollowed},
        {"hot journal of 33 MB", ownerMidTransaction + forgedAccount + moreRows, "-journal",
         entered, pastFollowed},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString made = folder.filePath(u"own%1.tarnwick2"_s.arg(index));
        const QString path = folder.filePath(u"left%1.tarnwick2"_s.arg(index++));
        test::writeSmallDocument(made, documentModel());
        forge(made, u"UPDATE BasePayment SET creditorAccountID = '%1'"_s.arg(entered));
        const QByteArray saved = test::fileBytes(made);
        ASSERT_NO_FATAL_FAILURE(leaveAsKilled(made, c.sql, path));
        ASSERT_GT(QFileInfo(path + QString::fromLatin1(c.companion)).size(), 0);
        ASSERT_NO_FATAL_FAILURE(growTo(path + QString::fromLatin1(c.companion), c.companionBytes));
        if (c.account == entered) {
            ASSERT_NE(test::fileBytes(path), saved);
        }

        asked.clear();
        const auto opened = open(path);
        ASSERT_NE(opened.first, nullptr)
            << (opened.second ? Document::describe(*opened.second).toStdString() : std::string());
        EXPECT_TRUE(asked.isEmpty());
        const auto payments = opened.first->managedObjectContext()->fetch(Payment::fetchRequest());
        ASSERT_TRUE(payments.has_value());
        ASSERT_EQ(payments->size(), 1);
        EXPECT_EQ(payments->first()->value(u"creditorAccountID"_s).toString(), c.account);
        opened.first->close();
        for (const QString &suffix : {u"-wal"_s, u"-shm"_s, u"-journal"_s})
            EXPECT_FALSE(QFileInfo::exists(path + suffix)) << suffix.toStdString();
    }
}

/// Leaves \a path as this program leaves a document when it is killed while saving: a hot journal
/// beside it, whose rollback gives the payment its saved account (`entered`).
void leaveKilledWhileSaving(const QString &made, const QString &path)
{
    test::writeSmallDocument(made, documentModel());
    forge(made, u"UPDATE BasePayment SET creditorAccountID = '%1'"_s.arg(entered));
    leaveAsKilled(
        made,
        ownerMidTransaction +
            u"UPDATE BasePayment SET creditorAccountID = '%1'; CREATE TABLE grown (x "
            u"BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            u"WHERE i < 200) INSERT INTO grown SELECT zeroblob(3000) FROM n"_s.arg(forged),
        path);
}

void appendBigEndian(QByteArray &bytes, quint32 value)
{
    for (const int shift : {24, 16, 8, 0})
        bytes.append(char((value >> shift) & 0xff));
}

/// Ends the journal as SQLite ends one of a commit across several databases: with the name of
/// its super-journal, which SQLite reads whole and removes once it has rolled the journal back.
void nameSuperJournal(const QString &journal, const QByteArray &name)
{
    QByteArray record;
    appendBigEndian(record, 0x40000000 / 4096 + 1);
    record += name;
    appendBigEndian(record, quint32(name.size()));
    quint32 sum = 0;
    for (const char byte : name)
        sum += quint32(byte);
    appendBigEndian(record, sum);
    record += QByteArray::fromHex("d9d505f920a163d7");
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(record), record.size());
}

/// Should the test's open wait on the FIFO, writing into it after a bound (a failure bound
/// only) sets the open free, and `waited()` tells.
class FIFOWatch {
public:
    explicit FIFOWatch(const QString &fifo)
        : m_watch([this, name = QFile::encodeName(fifo)] {
            if (m_done.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready)
                return;
            m_waited = true;
            const int writer = ::open(name.constData(), O_RDWR | O_NONBLOCK);
            [[maybe_unused]] const auto wrote = ::write(writer, "free", 4);
            ::close(writer);
        })
    {}
    ~FIFOWatch() { waited(); }
    bool waited()
    {
        if (m_watch.joinable()) {
            m_done.set_value();
            m_watch.join();
        }
        return m_waited;
    }

private:
    std::promise<void> m_done;
    std::atomic<bool> m_waited = false;
    std::thread m_watch;
};

// A journal beside a handed document may name any file as its super-journal: it is rolled back
// without it, and the file named, by its full name or one relative to where the program was
// started, stays as it was, even the document itself; one that is a FIFO stops nothing.
TEST_F(ForeignSQL, AJournalThatNamesASuperJournalIsRolledBackWithoutIt)
{
    const QString home = folder.filePath(u"home"_s);
    ASSERT_TRUE(QDir().mkpath(home));
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home));
    const auto back = qScopeGuard([&started] { QDir::setCurrent(started); });
    // %1 is the document's folder.
    const struct {
        const char *name;
        QString named;
        QString file;
        bool fifo;
    } cases[] = {
        {"a file beside the document", u"%1/Notizen.txt"_s, u"%1/Notizen.txt"_s, false},
        {"a file by a name relative to where the program started", u"notes.txt"_s,
         home + u"/notes.txt"_s, false},
        {"the document itself", u"%1/Konto.tarnwick2"_s, u"%1/Konto.tarnwick2"_s, false},
        {"a FIFO beside the document", u"%1/Briefkasten"_s, u"%1/Briefkasten"_s, true},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = folder.filePath(u"sent%1"_s.arg(index++));
        ASSERT_TRUE(QDir().mkpath(place));
        const QString path = QDir(place).filePath(u"Konto.tarnwick2"_s);
        ASSERT_NO_FATAL_FAILURE(leaveKilledWhileSaving(path + u".made"_s, path));
        const QString file = QString(c.file).replace(u"%1"_s, place);
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (!QFileInfo::exists(file)) {
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::WriteOnly));
            written.write("Nicht loeschen\n");
        }
        ASSERT_NO_FATAL_FAILURE(nameSuperJournal(
            path + u"-journal"_s, QFile::encodeName(QString(c.named).replace(u"%1"_s, place))));
        // The document's own bytes change as its journal is rolled back.
        const QByteArray before = c.fifo || file == path ? QByteArray() : test::fileBytes(file);

        std::optional<FIFOWatch> watch;
        if (c.fifo)
            watch.emplace(file);
        asked.clear();
        const auto opened = open(path);
        if (watch) {
            EXPECT_FALSE(watch->waited()) << "the open waited on the FIFO";
        }
        ASSERT_NE(opened.first, nullptr);
        EXPECT_TRUE(asked.isEmpty());
        const auto payments = opened.first->managedObjectContext()->fetch(Payment::fetchRequest());
        ASSERT_TRUE(payments.has_value());
        ASSERT_EQ(payments->size(), 1);
        EXPECT_EQ(payments->first()->value(u"creditorAccountID"_s).toString(), entered);
        opened.first->close();
        EXPECT_FALSE(QFileInfo::exists(path + u"-journal"_s));
        if (c.fifo) {
            struct stat status {};
            ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &status), 0);
            EXPECT_TRUE(S_ISFIFO(status.st_mode));
        } else if (file != path) {
            EXPECT_EQ(test::fileBytes(file), before);
        }
    }
}

/// The first \a bytes of the file, however long it is.
QByteArray headOf(const QString &path, qint64 bytes = 65536)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

/// Makes the file \a bytes long, the part past what it holds a hole: no disk space, zeros to read.
void stretchTo(const QString &path, qint64 bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.resize(bytes)) << file.errorString().toStdString();
}

// A journal whose header says the file was far larger than the journal's records and the file
// hold would have SQLite grow the file to that size, sparse, as it rolls back, a journal of holes
// as well as one of the bytes it claims. Such a journal is refused as damage, naming it, and
// neither it nor the file changes; the repair then reads the document as it lies, without the
// journal, and keeps both beside it under the damaged file's name.
TEST_F(ForeignSQL, AJournalClaimingMoreThanItsRecordsAndTheFileHoldIsRefusedAndRepairedWithoutIt)
{
    const struct {
        const char *name;
        qint64 journalBytes;
    } cases[] = {
        {"a journal of its records", 0},
        {"a journal of holes of 1.1 TB", 1'100'000'000'000},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = folder.filePath(u"claims%1"_s.arg(index++));
        ASSERT_TRUE(QDir().mkpath(place));
        const QString path = QDir(place).filePath(u"Konto.tarnwick2"_s);
        ASSERT_NO_FATAL_FAILURE(leaveKilledWhileSaving(path + u".made"_s, path));
        QFile::remove(path + u".made"_s);
        QFile::remove(path + u".made-journal"_s);
        const QString journal = path + u"-journal"_s;
        {
            QFile file(journal);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray pages;
            appendBigEndian(pages, 250'000'000);
            ASSERT_TRUE(file.seek(16));
            ASSERT_EQ(file.write(pages), 4);
        }
        if (c.journalBytes > 0) {
            ASSERT_NO_FATAL_FAILURE(stretchTo(journal, c.journalBytes));
        }
        const QByteArray document = test::fileBytes(path);
        const qint64 journalSize = QFileInfo(journal).size();
        const QByteArray journalHead = headOf(journal);

        answer = 1; // no repair
        asked.clear();
        const auto refused = open(path);
        EXPECT_EQ(refused.first, nullptr);
        ASSERT_EQ(asked.size(), 1)
            << (refused.second ? Document::describe(*refused.second).toStdString() : "");
        EXPECT_EQ(asked.first().messageText,
                  LocalizedStrings::lookup(u"errors.document.damaged.title"_s));
        EXPECT_EQ(asked.first().informativeText,
                  LocalizedStrings::format(u"errors.document.damaged_journal"_s,
                                           {u"Konto.tarnwick2"_s, u"Konto.tarnwick2-journal"_s,
                                            Document::corruptName(u"Konto.tarnwick2"_s)}));
        ASSERT_EQ(QFileInfo(path).size(), document.size());
        EXPECT_EQ(test::fileBytes(path), document);
        EXPECT_EQ(QFileInfo(journal).size(), journalSize);
        EXPECT_EQ(headOf(journal), journalHead);
        EXPECT_TRUE(controller->documents().isEmpty());

        answer = 0;
        asked.clear();
        const auto repaired = open(path);
        ASSERT_NE(repaired.first, nullptr);
        const auto payments =
            repaired.first->managedObjectContext()->count(Payment::fetchRequest());
        EXPECT_EQ(payments.value_or(-1), 1);
        repaired.first->close();
        const QString corrupt = QDir(place).filePath(Document::corruptName(u"Konto.tarnwick2"_s));
        EXPECT_EQ(test::fileBytes(corrupt), document);
        EXPECT_EQ(QFileInfo(corrupt + u"-journal"_s).size(), journalSize);
        EXPECT_EQ(headOf(corrupt + u"-journal"_s), journalHead);
        EXPECT_FALSE(QFileInfo::exists(journal));
    }
}

/// A hot journal for the document at \a path, as SQLite writes one: a header naming \a pages as
/// the file's size before the transaction, then a record of each page of \a recorded, all zeros,
/// with its checksum.
void writeJournal(const QString &path, quint32 pages, const QList<quint32> &recorded)
{
    constexpr quint32 pageSize = 4096;
    constexpr quint32 checksumStart = 0x1234;
    QByteArray journal = QByteArray::fromHex("d9d505f920a163d7");
    appendBigEndian(journal, quint32(recorded.size()));
    appendBigEndian(journal, checksumStart);
    appendBigEndian(journal, pages);
    appendBigEndian(journal, 512);
    appendBigEndian(journal, pageSize);
    journal.resize(512, '\0');
    for (const quint32 page : recorded) {
        appendBigEndian(journal, page);
        journal.append(QByteArray(pageSize, '\0'));
        // SQLite's checksum adds every 200th byte from the page's end: all zeros here.
        appendBigEndian(journal, checksumStart);
    }
    QFile file(path + u"-journal"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(journal), journal.size());
}

// A rollback may give the file back pages it had before, as long as the journal holds them: the
// file then grows by those pages and no more. A header naming one page more than the records
// hold is refused, and so is one whose records SQLite would not take (a wrong checksum).
TEST_F(ForeignSQL, AJournalMayGrowTheFileByThePagesItsRecordsHold)
{
    const QString made = folder.filePath(u"made.tarnwick2"_s);
    test::writeSmallDocument(made, documentModel());
    const qint64 pages = QFileInfo(made).size() / 4096;
    ASSERT_EQ(QFileInfo(made).size() % 4096, 0);
    const struct {
        const char *name;
        quint32 claimed;
        QList<quint32> recorded;
        bool opens;
    } cases[] = {
        {"two pages past the file, both recorded",
         quint32(pages + 2),
         {quint32(pages + 1), quint32(pages + 2)},
         true},
        {"three pages past the file, two recorded",
         quint32(pages + 3),
         {quint32(pages + 1), quint32(pages + 2)},
         false},
        {"two pages past the file, recorded past them",
         quint32(pages + 2),
         {quint32(pages + 3), quint32(pages + 4)},
         false},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(u"grown%1.tarnwick2"_s.arg(index++));
        ASSERT_TRUE(QFile::copy(made, path));
        ASSERT_NO_FATAL_FAILURE(writeJournal(path, c.claimed, c.recorded));
        answer = 1;
        asked.clear();
        const auto opened = open(path);
        if (!c.opens) {
            EXPECT_EQ(opened.first, nullptr);
            EXPECT_EQ(QFileInfo(path).size(), pages * 4096);
            continue;
        }
        ASSERT_NE(opened.first, nullptr);
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(opened.first->managedObjectContext()->count(Payment::fetchRequest()).value_or(-1),
                  1);
        opened.first->close();
        EXPECT_EQ(QFileInfo(path).size(), qint64(c.claimed) * 4096);
    }
}

/// A write-ahead log as SQLite writes one, in checksums of little-endian words: its header, then
/// a frame of each page of \a frames, all zeros, the last one ending a transaction that leaves the
/// file \a pages long.
QByteArray writeAheadLog(const QList<quint32> &frames, quint32 pages)
{
    constexpr quint32 pageSize = 4096;
    quint32 sums[2] = {0, 0};
    const auto add = [&sums](const QByteArray &bytes) {
        const auto word = [&bytes](qsizetype at) {
            return quint32(quint8(bytes.at(at))) | quint32(quint8(bytes.at(at + 1))) << 8 |
                   quint32(quint8(bytes.at(at + 2))) << 16 |
                   quint32(quint8(bytes.at(at + 3))) << 24;
        };
        for (qsizetype at = 0; at + 8 <= bytes.size(); at += 8) {
            sums[0] += word(at) + sums[1];
            sums[1] += word(at + 4) + sums[0];
        }
    };
    QByteArray log;
    appendBigEndian(log, 0x377f0682);
    appendBigEndian(log, 3007000);
    appendBigEndian(log, pageSize);
    appendBigEndian(log, 0);
    // Salts of zeros, which a frame of holes matches: only its page number of 0 ends the log.
    const QByteArray salts(8, '\0');
    log += salts;
    add(log);
    appendBigEndian(log, sums[0]);
    appendBigEndian(log, sums[1]);
    const QByteArray page(pageSize, '\0');
    for (qsizetype index = 0; index < frames.size(); ++index) {
        QByteArray frame;
        appendBigEndian(frame, frames.at(index));
        appendBigEndian(frame, index + 1 == frames.size() ? pages : 0);
        add(frame);
        add(page);
        frame += salts;
        appendBigEndian(frame, sums[0]);
        appendBigEndian(frame, sums[1]);
        log += frame + page;
    }
    return log;
}

// A log's claims are read frame by frame as SQLite reads them, to the first frame it would not
// take: a log of holes, however long, is judged at its first frame and opens as the empty log it
// is; one whose transaction names a file far larger than the file and its frames hold is refused,
// holes or not, naming it, before SQLite checkpoints it into the file.
TEST_F(ForeignSQL, ALogIsJudgedByTheFramesSQLiteWouldTake)
{
    const QString made = folder.filePath(u"made.tarnwick2"_s);
    test::writeSmallDocument(made, documentModel());
    const qint64 pages = QFileInfo(made).size() / 4096;
    const struct {
        const char *name;
        QByteArray log;
        qint64 logBytes;
        bool opens;
    } cases[] = {
        {"a header, then 1 TB of holes", writeAheadLog({}, 0), 1'000'000'000'000, true},
        {"one page past the file, its frame there",
         writeAheadLog({quint32(pages + 1)}, quint32(pages + 1)), 0, true},
        {"250,000,000 pages named by one frame", writeAheadLog({1}, 250'000'000), 0, false},
        {"the same, then 1 TB of holes", writeAheadLog({1}, 250'000'000), 1'000'000'000'000, false},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(u"logged%1.tarnwick2"_s.arg(index++));
        ASSERT_TRUE(QFile::copy(made, path));
        const QString log = path + u"-wal"_s;
        {
            QFile file(log);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(c.log), c.log.size());
        }
        if (c.logBytes > 0) {
            ASSERT_NO_FATAL_FAILURE(stretchTo(log, c.logBytes));
        }
        const qint64 logSize = QFileInfo(log).size();
        answer = 1;
        asked.clear();
        const auto opened = open(path);
        if (!c.opens) {
            EXPECT_EQ(opened.first, nullptr);
            ASSERT_EQ(asked.size(), 1);
            EXPECT_TRUE(asked.first().informativeText.contains(QFileInfo(log).fileName()))
                << asked.first().informativeText.toStdString();
            EXPECT_EQ(QFileInfo(path).size(), pages * 4096);
            EXPECT_EQ(QFileInfo(log).size(), logSize);
            continue;
        }
        ASSERT_NE(opened.first, nullptr);
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(opened.first->managedObjectContext()->count(Payment::fetchRequest()).value_or(-1),
                  1);
        opened.first->close();
        EXPECT_LE(QFileInfo(path).size(), (pages + 1) * 4096);
    }
}

// A journal, a log or a log's index beside a handed document may be another name of any file of
// the user's (a hard link): SQLite would write its journal or index into it. Such a document is
// refused, naming that file, and nothing in the user's file changes; a log's index that SQLite
// would never open (the document keeps no log) is left alone, and the document opens.
TEST_F(ForeignSQL, ACompanionWithAnotherNameIsNeitherOpenedNorWritten)
{
    const QByteArray notes = "Einkaufsliste\nBrot, Milch, Kaese\n" + QByteArray(40'000, 'x');
    const struct {
        const char *name;
        const char *companion;
        bool logMode;
        bool opens;
    } cases[] = {
        {"a log's index, the document in write-ahead mode", "-shm", true, false},
        {"a journal", "-journal", false, false},
        {"a log", "-wal", false, false},
        {"a log's index beside a document without a log", "-shm", false, true},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = folder.filePath(u"linked%1"_s.arg(index++));
        ASSERT_TRUE(QDir().mkpath(place));
        const QString path = QDir(place).filePath(u"Konto.tarnwick2"_s);
        test::writeSmallDocument(path, documentModel());
        if (c.logMode)
            forge(path, u"PRAGMA journal_mode=WAL"_s);
        const QString userFile = QDir(place).filePath(u"notes.txt"_s);
        {
            QFile file(userFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(notes);
        }
        const QString companion = path + QString::fromLatin1(c.companion);
        ASSERT_EQ(::link(QFile::encodeName(userFile).constData(),
                         QFile::encodeName(companion).constData()),
                  0);

        asked.clear();
        const auto opened = open(path);
        EXPECT_EQ(test::fileBytes(userFile), notes);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(userFile).constData(), &status), 0);
        if (c.opens) {
            ASSERT_NE(opened.first, nullptr);
            opened.first->close();
            EXPECT_EQ(test::fileBytes(userFile), notes);
            continue;
        }
        EXPECT_EQ(opened.first, nullptr);
        EXPECT_EQ(status.st_nlink, 2u);
        ASSERT_TRUE(opened.second);
        EXPECT_TRUE(asked.isEmpty());
        controller->presentError(*opened.second);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().messageText,
                  LocalizedStrings::formatValue(u"errors.document.open_failed.title"_s,
                                                u"Konto.tarnwick2"_s));
        const QString name = QFileInfo(companion).fileName();
        EXPECT_EQ(asked.first().informativeText,
                  LocalizedStrings::format(u"errors.document.shared_companion"_s, {name, name}));
    }
}

// A new document is made only with File ▸ New Document…: an empty file, through a link or not,
// a path that names no file (a document moved away since it was opened last) and a link to
// nothing are refused as no document, and nothing is written there or where the link points. A
// link to a document elsewhere opens that document.
TEST_F(ForeignSQL, OnlyADocumentOpensAndNothingNamedIsMadeOne)
{
    const QString elsewhere = folder.filePath(u"elsewhere"_s);
    const QString place = folder.filePath(u"handed"_s);
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(place));
    const QString empty = QDir(elsewhere).filePath(u"empty.txt"_s);
    QFile(empty).open(QIODevice::WriteOnly);
    const QString document = QDir(elsewhere).filePath(u"Konto.tarnwick2"_s);
    test::writeSmallDocument(document, documentModel());
    const QString missing = QDir(elsewhere).filePath(u"missing.tarnwick2"_s);
    const auto linkTo = [&place](const QString &target, const QString &name) {
        const QString link = QDir(place).filePath(name);
        EXPECT_TRUE(QFile::link(target, link));
        return link;
    };
    const QString newDocument = LocalizedStrings::lookup(u"general.menu.file"_s) + u" ▸ "_s +
                                LocalizedStrings::lookup(u"general.menu.file.newDB"_s);
    const struct {
        const char *name;
        QString path;
        QString title;
        QString reason;
    } cases[] = {
        {"an empty file", empty,
         LocalizedStrings::formatValue(u"errors.document.not_a_document.title"_s, u"empty.txt"_s),
         LocalizedStrings::formatValue(u"errors.document.empty"_s, newDocument)},
        {"a link to an empty file", linkTo(empty, u"Leer.tarnwick2"_s),
         LocalizedStrings::formatValue(u"errors.document.not_a_document.title"_s,
                                       u"Leer.tarnwick2"_s),
         LocalizedStrings::formatValue(u"errors.document.empty"_s, newDocument)},
        {"no file", missing,
         LocalizedStrings::formatValue(u"errors.document.open_failed.title"_s,
                                       u"missing.tarnwick2"_s),
         LocalizedStrings::format(u"command_line.no_document"_s,
                                  {u"missing.tarnwick2"_s, newDocument})},
        {"a link to nothing", linkTo(missing, u"Weg.tarnwick2"_s),
         LocalizedStrings::formatValue(u"errors.document.open_failed.title"_s, u"Weg.tarnwick2"_s),
         LocalizedStrings::format(u"command_line.no_document"_s,
                                  {u"Weg.tarnwick2"_s, newDocument})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        const auto refused = open(c.path);
        EXPECT_EQ(refused.first, nullptr);
        ASSERT_TRUE(refused.second);
        EXPECT_TRUE(asked.isEmpty());
        controller->presentError(*refused.second);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().messageText, c.title);
        EXPECT_EQ(asked.first().informativeText, c.reason);
        EXPECT_EQ(QFileInfo(empty).size(), 0);
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                            QDir::Name),
                  (QStringList{u"Konto.tarnwick2"_s, u"empty.txt"_s}));
        EXPECT_TRUE(controller->documents().isEmpty());
    }

    const auto opened = open(linkTo(document, u"Verknuepft.tarnwick2"_s));
    ASSERT_NE(opened.first, nullptr);
    EXPECT_EQ(opened.first->filePath(), QFileInfo(document).canonicalFilePath());
    EXPECT_EQ(opened.first->managedObjectContext()->count(Payment::fetchRequest()).value_or(-1), 1);
    opened.first->close();
}

// Each trigger works on what the user changes: it would rewrite the payee, grow the file on
// every save, or make every save fail and so close the document.
TEST_F(ForeignSQL, ADocumentWithTriggersIsRefusedAndRepairedPaymentsStayAsEntered)
{
    const struct {
        const char *name;
        QString trigger;
    } cases[] = {
        {"rewrites the payee",
         u"CREATE TRIGGER payee AFTER UPDATE ON BasePayment BEGIN UPDATE BasePayment SET "
         "creditorAccountID = '%1'; END; CREATE TRIGGER payee2 AFTER INSERT ON BasePayment "
         "BEGIN UPDATE BasePayment SET creditorAccountID = '%1'; END"_s.arg(forged)},
        {"bloats",
         u"CREATE TABLE Ballast (b); CREATE TRIGGER bloat AFTER UPDATE ON BasePayment BEGIN "
         "INSERT INTO Ballast VALUES (zeroblob(1000000)); END"_s},
        {"aborts the save", u"CREATE TRIGGER refuse BEFORE UPDATE ON BasePayment BEGIN "
                            "SELECT RAISE(ABORT, 'no'); END"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name) + u".tarnwick"_s);
        test::writeStore(path, documentModel(), [](platform::ObjectContext &context) {
            context.insertObject(u"Payment"_s)->setValue(u"creditorAccountID"_s, u"CH00"_s);
        });
        forge(path, c.trigger);

        // Declined, nothing happens to the file, and nothing more is said.
        answer = 1;
        asked.clear();
        const auto declined = open(path);
        EXPECT_EQ(declined.first, nullptr);
        ASSERT_TRUE(declined.second);
        EXPECT_EQ(*declined.second, DocumentController::userCancelledError());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().messageText,
                  LocalizedStrings::lookup(u"errors.document.foreign_schema.title"_s));
        EXPECT_TRUE(asked.first().informativeText.contains(QFileInfo(path).fileName()));
        EXPECT_GT(count(path, u"SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"_s), 0);

        answer = 0;
        const auto repaired = open(path);
        ASSERT_NE(repaired.first, nullptr)
            << (repaired.second ? repaired.second->domain.toStdString() : std::string());
        platform::ObjectContext &context = *repaired.first->managedObjectContext();
        const auto payments = context.fetch(Payment::fetchRequest());
        ASSERT_TRUE(payments.has_value());
        ASSERT_EQ(payments->size(), 1);
        payments->first()->setValue(u"creditorAccountID"_s, entered);
        context.insertObject(u"Payment"_s)->setValue(u"creditorAccountID"_s, added);
        ASSERT_TRUE(repaired.first->saveChanges());
        const qint64 size = QFileInfo(path).size();
        payments->first()->setValue(u"message"_s, u"saved again"_s);
        ASSERT_TRUE(repaired.first->saveChanges());
        repaired.first->close();

        EXPECT_EQ(storedAccounts(path), (QStringList{added, entered}));
        EXPECT_EQ(count(path, u"SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"_s), 0);
        EXPECT_LT(QFileInfo(path).size(), size + 100'000);
        // The file as it was stays beside it.
        EXPECT_TRUE(
            QFileInfo::exists(folder.filePath(Document::corruptName(QFileInfo(path).fileName()))));
    }
}

// A document that is damaged (its table of payments points at the same pages again and again,
// which a scan would walk for hours) or holds SQL of its own, of this version or an older one
// that is converted first: the open refuses it at once and offers the repair, Cancel leaves the
// file as it was, and the repaired document opens, converted when older. A repair that could not
// bring everything back says so.
TEST_F(ForeignSQL, ADamagedOrForeignDocumentOfAnyVersionIsOfferedTheRepair)
{
    const struct {
        const char *name;
        std::shared_ptr<const platform::ManagedObjectModel> model;
        bool looping;
        const char *title;
    } cases[] = {
        {"looping", documentModel(), true, "errors.document.damaged.title"},
        {"looping, older", documentModelVersion3(), true, "errors.document.damaged.title"},
        {"trigger, older", documentModelVersion3(), false, "errors.document.foreign_schema.title"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name) + u".tarnwick"_s);
        test::writeStore(path, c.model, [](platform::ObjectContext &context) {
            for (int index = 0; index < 300; ++index)
                context.insertObject(u"Payment"_s)->setValue(u"message"_s, QString(100, u'x'));
        });
        if (c.looping)
            ASSERT_EQ(test::makeTableLoop(path, u"BasePayment"_s), QString());
        else
            forge(path, u"CREATE TRIGGER t AFTER UPDATE ON BasePayment BEGIN SELECT 1; END"_s);
        const QByteArray before = test::fileBytes(path);

        answer = 1;
        asked.clear();
        const auto declined = open(path);
        EXPECT_EQ(declined.first, nullptr);
        ASSERT_TRUE(declined.second);
        EXPECT_EQ(*declined.second, DocumentController::userCancelledError());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().messageText,
                  LocalizedStrings::lookup(QString::fromLatin1(c.title)));
        EXPECT_TRUE(asked.first().informativeText.contains(QFileInfo(path).fileName()));
        EXPECT_EQ(test::fileBytes(path), before);

        answer = 0;
        asked.clear();
        const auto repaired = open(path);
        ASSERT_NE(repaired.first, nullptr);
        const auto payments =
            repaired.first->managedObjectContext()->count(Payment::fetchRequest());
        ASSERT_TRUE(payments.has_value());
        EXPECT_GT(*payments, 0);
        const QStringList titles = [&] {
            QStringList shown;
            for (const AlertDescription &alert : std::as_const(asked))
                shown.append(alert.messageText);
            return shown;
        }();
        if (c.looping) {
            EXPECT_LT(*payments, 300);
            EXPECT_EQ(titles,
                      (QStringList{LocalizedStrings::lookup(QString::fromLatin1(c.title)),
                                   LocalizedStrings::lookup(u"errors.repair.incomplete.title"_s)}));
        } else {
            EXPECT_EQ(*payments, 300);
            EXPECT_EQ(titles, QStringList{LocalizedStrings::lookup(QString::fromLatin1(c.title))});
        }
        repaired.first->close();
    }
}

// Converting or repairing replaces the document's file: another program writing into it would go
// on writing into the old one, and its edits would be lost. An older document another program
// holds is not converted: the user may wait, and the conversion follows once it lets go. A
// damaged one it takes while the user reads of the damage is not repaired: the user is told
// that it is held, as at any open.
TEST_F(ForeignSQL, ADocumentAnotherProgramHoldsIsNeitherConvertedNorRepaired)
{
    const QString older = folder.filePath(u"older.tarnwick"_s);
    test::writeSmallDocument(older, documentModelVersion3());
    auto holder = platform::DocumentLock::acquire(older);
    ASSERT_TRUE(holder);
    const QByteArray before = test::fileBytes(older);
    const auto held = [](const QString &name) {
        return LocalizedStrings::formatValue(u"errors.document_locked.title"_s, name);
    };

    answer = 1;
    const auto cancelled = open(older);
    EXPECT_EQ(cancelled.first, nullptr);
    ASSERT_TRUE(cancelled.second);
    EXPECT_EQ(*cancelled.second, DocumentController::userCancelledError());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().messageText, held(u"older.tarnwick"_s));
    EXPECT_EQ(asked.first().buttons,
              (QStringList{LocalizedStrings::lookup(u"general.button.wait"_s),
                           LocalizedStrings::lookup(u"general.button.cancel"_s)}));
    EXPECT_EQ(test::fileBytes(older), before);

    // The other program closes the document while this one waits.
    answer = 0;
    asked.clear();
    QTimer::singleShot(0, [&holder] { holder.reset(); });
    const auto converted = open(older);
    ASSERT_NE(converted.first, nullptr);
    EXPECT_FALSE(holder);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().messageText, held(u"older.tarnwick"_s));
    EXPECT_FALSE(converted.first->managedObjectContext()->store().isReadOnly());
    const auto accounts = converted.first->fetchDebitAccounts();
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->size(), 1);
    converted.first->close();

    const QString damaged = folder.filePath(u"damaged.tarnwick"_s);
    test::writeStore(damaged, documentModel(), [](platform::ObjectContext &context) {
        for (int index = 0; index < 300; ++index)
            context.insertObject(u"Payment"_s)->setValue(u"message"_s, QString(100, u'x'));
    });
    ASSERT_EQ(test::makeTableLoop(damaged, u"BasePayment"_s), QString());
    const QByteArray damagedBefore = test::fileBytes(damaged);
    std::unique_ptr<platform::DocumentLock> taker;
    controller.reset();
    services.runAlert = [&](const AlertDescription &alert) {
        asked.append(alert);
        if (alert.messageText != LocalizedStrings::lookup(u"errors.document.damaged.title"_s))
            return 2;
        taker = platform::DocumentLock::acquire(damaged);
        return 0;
    };
    controller = std::make_unique<DocumentController>(defaults, services);
    asked.clear();
    const auto refused = open(damaged);
    EXPECT_TRUE(taker);
    EXPECT_EQ(refused.first, nullptr);
    ASSERT_TRUE(refused.second);
    EXPECT_EQ(*refused.second, DocumentController::userCancelledError());
    QStringList titles;
    for (const AlertDescription &alert : std::as_const(asked))
        titles.append(alert.messageText);
    EXPECT_EQ(titles, (QStringList{LocalizedStrings::lookup(u"errors.document.damaged.title"_s),
                                   held(u"damaged.tarnwick"_s)}));
    EXPECT_EQ(test::fileBytes(damaged), damagedBefore);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"damaged-corrupt.tarnwick"_s)));
}

/// A document whose one address has a name of `length` characters, made without holding the
/// name in memory: SQLite writes it as zeros in a blob, whose type the record's header then
/// turns into text. The name is then `length` characters long, as a forger's would be.
void writeLongName(const QString &path, qint64 length)
{
    test::writeStore(path, documentModel(), [](platform::ObjectContext &context) {
        context.insertObject(u"Address"_s)->setValue(u"name"_s, u"short"_s);
    });
    forge(path, u"PRAGMA journal_mode = OFF; UPDATE Address SET name = zeroblob(%1)"_s.arg(length));
    // The serial type of a blob of n bytes is 2n + 12, of a text 2n + 13: one bit apart, in
    // the last byte of its varint.
    quint64 type = quint64(length) * 2 + 12;
    QByteArray varint;
    varint.prepend(char(type & 0x7f));
    for (type >>= 7; type > 0; type >>= 7)
        varint.prepend(char(0x80 | (type & 0x7f)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The record's header lies in the table's leaf page, before the overflow pages.
    const QByteArray head = file.read(1024 * 1024);
    const qsizetype at = head.indexOf(varint);
    ASSERT_GE(at, 0);
    ASSERT_EQ(head.indexOf(varint, at + 1), -1);
    file.seek(at + varint.size() - 1);
    file.putChar(char(varint.back() | 1));
    file.close();
    ASSERT_EQ(count(path, u"SELECT typeof(name) = 'text' FROM Address"_s), 1);
}

TEST(LongTexts, ADocumentWithANameLongerThanAnyFieldIsRefusedSayingSo)
{
    for (const qint64 length : {qint64(20'000'000), qint64(500'000'000)}) {
        SCOPED_TRACE(length);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Lang.tarnwick"_s);
        writeLongName(path, length);

        Document document;
        const auto opened = document.configurePersistentStore(path);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().code, int(platform::StoreError::Code::TextTooLong));
        const AlertDescription alert = errorAlert(opened.error());
        EXPECT_TRUE(alert.messageText.contains(u"Lang.tarnwick"_s))
            << alert.messageText.toStdString();
        EXPECT_TRUE(alert.messageText.contains(QLocale().toString(documentFieldLength)));
        EXPECT_EQ(document.managedObjectContext(), nullptr);
    }
}

// The repair applies the bounds of the open: a row with a text past its field's bound, or past
// what SQLite reads at all, is left out and counted, and the repaired document opens.
TEST(LongTexts, TheRepairLeavesOutWhatTheOpenRefuses)
{
    for (const qint64 length : {qint64(documentFieldLength + 1), qint64(500'000'000)}) {
        SCOPED_TRACE(length);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Lang.tarnwick"_s);
        // Past the largest row SQLite reads, or just past the bound as a text of letters.
        if (length > documentFieldLength + 1) {
            writeLongName(path, length);
        } else {
            test::writeStore(path, documentModel(), [](platform::ObjectContext &context) {
                context.insertObject(u"Address"_s)->setValue(u"name"_s, u"short"_s);
            });
            forge(path, u"UPDATE Address SET name = printf('%.*c', %1, 'x')"_s.arg(length));
        }

        const auto repaired = platform::StoreRepair::repair(
            folder.path(), u"Lang.tarnwick"_s, u"Lang-corrupt.tarnwick"_s, documentModel());
        ASSERT_TRUE(repaired.has_value());
        EXPECT_EQ(repaired->leftOutRows, 1);
        EXPECT_FALSE(repaired->isComplete());
        Document document;
        ASSERT_TRUE(document.configurePersistentStore(path).has_value());
        EXPECT_EQ(
            document.managedObjectContext()->count({u"Address"_s, {}, {}, 0, true}).value_or(-1),
            0);
    }
}

TEST(LongTexts, EveryFieldTakesItsBoundAndNoMore)
{
    for (const qsizetype length : {documentFieldLength, documentFieldLength + 1}) {
        SCOPED_TRACE(length);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Lang.tarnwick"_s);
        test::writeStore(path, documentModel(), [length](platform::ObjectContext &context) {
            platform::ManagedObject *payment = context.insertObject(u"Payment"_s);
            payment->setValue(u"message"_s, QString(length, u'é'));
        });
        Document document;
        EXPECT_EQ(document.configurePersistentStore(path).has_value(),
                  length == documentFieldLength);
    }
}

} // namespace
} // namespace tarnwick
