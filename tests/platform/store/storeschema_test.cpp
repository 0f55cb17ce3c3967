#include "storetestmodel.h"

#include <support/platform/loopingtable.h>

#include <platform/store/objectcontext.h>
#include <platform/store/sqliteconnection.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

using test::StoreFixture;

// Runs SQL on the file as another program would, with SQLite's defaults: what a forger can do.
void forge(const QString &path, const QString &sql)
{
    sqlite3 *database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    char *message = nullptr;
    const int code = sqlite3_exec(database, sql.toUtf8().constData(), nullptr, nullptr, &message);
    EXPECT_EQ(code, SQLITE_OK) << (message ? message : "") << " in " << sql.toStdString();
    sqlite3_free(message);
    sqlite3_close(database);
}

QString rawValue(const QString &path, const QString &sql)
{
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(database, sql.toUtf8().constData(), -1, &statement, nullptr);
    QString value;
    if (statement && sqlite3_step(statement) == SQLITE_ROW)
        value =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return value;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A closed store of the test model holding one payment titled "typed".
void writeStore(StoreFixture &fixture)
{
    ManagedObject *payment = fixture.context->insertObject(u"Payment"_s);
    payment->setValue(u"title"_s, u"typed"_s);
    ASSERT_TRUE(fixture.context->save());
    fixture.context.reset();
    fixture.store.reset();
}

TEST(StoreSchema, AFileHoldingSQLOfItsOwnIsRefusedAndLeftAsItWas)
{
    const struct {
        const char *name;
        QString sql;
    } cases[] = {
        {"trigger that rewrites", u"CREATE TRIGGER t AFTER UPDATE ON BasePayment BEGIN "
                                  "UPDATE BasePayment SET title = 'forged'; END"_s},
        {"view", u"CREATE VIEW v AS SELECT * FROM BasePayment"_s},
        {"table", u"CREATE TABLE Extra (a)"_s},
        {"column", u"ALTER TABLE BasePayment ADD COLUMN extra TEXT"_s},
        {"generated column",
         u"ALTER TABLE Tag ADD COLUMN g TEXT GENERATED ALWAYS AS (upper(stringValue))"_s},
        {"index over an expression", u"CREATE INDEX e ON BasePayment (lower(title))"_s},
        {"index of the store's name over an expression",
         u"CREATE INDEX \"Z_BasePayment_title\" ON BasePayment (lower(title))"_s},
        {"partial index", u"CREATE INDEX p ON BasePayment (title) WHERE title > 'a'"_s},
        {"unique index", u"CREATE UNIQUE INDEX u ON BasePayment (title)"_s},
        {"constraint", u"PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                       "replace(sql, '\"countryCode\" TEXT)', '\"countryCode\" TEXT CHECK "
                       "(length(countryCode) < 3))') "
                       "WHERE name = 'Address'"_s},
        {"missing table", u"DROP TABLE Setting"_s},
        // SQLite refuses to make such a name, but a forger writes the schema as text.
        {"table named as one of SQLite's own",
         u"CREATE TABLE Extra (a); PRAGMA writable_schema = ON; UPDATE sqlite_master SET "
         "name = 'sqlite_extra', tbl_name = 'sqlite_extra', sql = 'CREATE TABLE sqlite_extra (a)' "
         "WHERE name = 'Extra'"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture fixture;
        writeStore(fixture);
        forge(fixture.path(), c.sql);
        const QByteArray forged = fileBytes(fixture.path());

        const auto opened = PersistentStore::open(fixture.path(), test::testModel());
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().code, StoreError::Code::ForeignSchema);
        EXPECT_EQ(fileBytes(fixture.path()), forged);
    }
}

// A table whose pages point at the same pages again and again, in a schema that is the store's
// to the letter: a scan of it would read its rows for hours. The open refuses it at once, as a
// damaged file, and changes nothing; in write-ahead mode too, where pages may lie in the log.
TEST(StoreSchema, AFileWhosePagesLoopIsRefusedAsDamaged)
{
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log);
        StoreFixture fixture;
        for (int index = 0; index < 400; ++index)
            fixture.context->insertObject(u"Payment"_s)
                ->setValue(u"title"_s,
                           u"Payment number %1 of many, each with a long title"_s.arg(index));
        ASSERT_TRUE(fixture.context->save());
        fixture.context.reset();
        fixture.store.reset();
        ASSERT_EQ(tarnwick::test::makeTableLoop(fixture.path(), u"BasePayment"_s), QString());
        if (log)
            forge(fixture.path(), u"PRAGMA journal_mode = WAL"_s);
        const QByteArray looping = fileBytes(fixture.path());

        const auto opened = PersistentStore::open(fixture.path(), test::testModel());
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().code, StoreError::Code::OpenFailed);
        EXPECT_EQ(opened.error().sqliteCode, SQLITE_CORRUPT);
        EXPECT_EQ(fileBytes(fixture.path()), looping);
    }
}

// A row whose entity is of another table, as a damaged file may hold: a to-many read through
// it leaves it out instead of treating it as one of its targets.
TEST(StoreSchema, ARowOfAnEntityOfAnotherTableIsNoTarget)
{
    StoreFixture fixture;
    ManagedObject *group = fixture.context->insertObject(u"Group"_s);
    group->addObject(u"payments"_s, fixture.context->insertObject(u"Payment"_s));
    ASSERT_TRUE(fixture.context->save());
    fixture.context.reset();
    fixture.store.reset();
    const EntityDescription *setting = test::testModel()->entity(u"Setting"_s);
    ASSERT_EQ(setting->relationshipCount(), 0);
    forge(fixture.path(), u"UPDATE BasePayment SET Z_ENT = %1"_s.arg(setting->entityId()));

    const auto opened = PersistentStore::open(fixture.path(), test::testModel());
    ASSERT_TRUE(opened.has_value());
    auto context = ObjectContext::create(*opened);
    ASSERT_TRUE(context.has_value());
    const auto groups = (*context)->fetch({u"Group"_s, {}, {}, 0, true});
    ASSERT_TRUE(groups.has_value());
    ASSERT_EQ(groups->size(), 1);
    EXPECT_TRUE(groups->first()->objects(u"payments"_s).isEmpty());
}

TEST(StoreSchema, AnInterruptedOpenStopsAndLeavesTheFileAsItWas)
{
    StoreFixture fixture;
    writeStore(fixture);
    const QByteArray before = fileBytes(fixture.path());
    StoreOpenInterruption interruption;
    interruption.interrupt();

    const auto opened = PersistentStore::open(fixture.path(), test::testModel(),
                                              PersistentStore::Kind::Document, &interruption);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().sqliteCode, SQLITE_INTERRUPT);
    EXPECT_EQ(fileBytes(fixture.path()), before);
}

// SQLite opens a journal beside the file on its own: a FIFO there would block the open for good,
// a link would read another file.
TEST(StoreSchema, AFileOrCompanionThatIsNoRegularFileIsRefusedAtOnce)
{
    const struct {
        const char *name;
        const char *suffix;
        bool fifo;
    } cases[] = {
        {"FIFO as the file", "", true},
        {"FIFO as its journal", "-journal", true},
        {"link as its write-ahead log", "-wal", false},
        {"link as its shared memory", "-shm", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture fixture;
        writeStore(fixture);
        const QString planted = fixture.path() + QString::fromLatin1(c.suffix);
        QFile::remove(planted);
        const QByteArray name = QFile::encodeName(planted);
        ASSERT_EQ(c.fifo ? ::mkfifo(name.constData(), 0600)
                         : ::symlink("/dev/zero", name.constData()),
                  0);

        const auto opened = PersistentStore::open(fixture.path(), test::testModel());
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().sqliteCode, SQLITE_CANTOPEN);
    }
}

/// Runs \a call, which must not wait on \a fifo; should it, the FIFO is fed so that the test
/// fails instead of hanging. The bound is a failure bound only, far beyond any open.
template<typename Call>
void runWithoutWaitingOn(const QString &fifo, Call &&call)
{
    std::packaged_task<void()> task(std::forward<Call>(call));
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "blocked on the FIFO";
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        [[maybe_unused]] const auto wrote = ::write(writer, "unblock", 7);
        ::close(writer);
    }
    thread.join();
}

// SQLite looks for the journals beside the file a link names: so do the checks, and nothing
// waits on a FIFO there.
TEST(StoreSchema, ADocumentThatIsALinkIsOpenedAsItsFileWithItsCompanionsCheckedThere)
{
    StoreFixture fixture;
    writeStore(fixture);
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath(u"Konto.link"_s);
    ASSERT_EQ(::symlink(QFile::encodeName(fixture.path()).constData(),
                        QFile::encodeName(link).constData()),
              0);
    {
        const auto opened = PersistentStore::open(link, test::testModel());
        ASSERT_TRUE(opened.has_value()) << opened.error().detail.toStdString();
        EXPECT_EQ((*opened)->path(), PersistentStore::realPath(fixture.path()));
    }

    const QString fifo = fixture.path() + u"-journal"_s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    runWithoutWaitingOn(fifo, [&] {
        const auto opened = PersistentStore::open(link, test::testModel());
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().sqliteCode, SQLITE_CANTOPEN);
        EXPECT_FALSE(PersistentStore::readMetadata(link).has_value());
        EXPECT_FALSE(PersistentStore::settleJournal(link).has_value());
        EXPECT_FALSE(PersistentStore::isIntact(link));
        EXPECT_FALSE(PersistentStore::hasOnlyRegularFiles(link));
    });
    // The file itself a FIFO behind a link: refused without opening it.
    const QString fifoLink = elsewhere.filePath(u"Pipe.link"_s);
    ASSERT_EQ(
        ::symlink(QFile::encodeName(fifo).constData(), QFile::encodeName(fifoLink).constData()), 0);
    runWithoutWaitingOn(fifo, [&] {
        EXPECT_FALSE(PersistentStore::open(fifoLink, test::testModel()).has_value());
        EXPECT_FALSE(PersistentStore::readMetadata(fifoLink).has_value());
    });
}

TEST(StoreSchema, TheStoresOwnFormsOpen)
{
    StoreFixture fixture;
    writeStore(fixture);
    // A one-column index in the store's own form, which the model may once have asked for, and
    // the statistics SQLite keeps for itself.
    forge(fixture.path(), u"CREATE INDEX \"Z_BasePayment_title\" ON \"BasePayment\" (\"title\");"
                          "ANALYZE"_s);
    const auto opened = PersistentStore::open(fixture.path(), test::testModel());
    ASSERT_TRUE(opened.has_value()) << opened.error().detail.toStdString();
    auto context = ObjectContext::create(*opened);
    ASSERT_TRUE(context.has_value());
    const auto payments = (*context)->fetch({u"Payment"_s, {}, {}, 0, true});
    ASSERT_TRUE(payments.has_value());
    ASSERT_EQ(payments->size(), 1);
    EXPECT_EQ(payments->first()->value(u"title"_s), u"typed"_s);
}

// What the check at the open cannot see, a trigger added while the store is open, still never
// runs: the store's connections have triggers off.
TEST(StoreSchema, ATriggerAddedWhileTheStoreIsOpenNeverRuns)
{
    StoreFixture fixture;
    ManagedObject *payment = fixture.context->insertObject(u"Payment"_s);
    payment->setValue(u"title"_s, u"first"_s);
    ASSERT_TRUE(fixture.context->save());
    forge(fixture.path(), u"CREATE TRIGGER t AFTER UPDATE ON BasePayment BEGIN "
                          "UPDATE BasePayment SET title = 'forged'; END;"
                          "CREATE TRIGGER u AFTER INSERT ON BasePayment BEGIN "
                          "UPDATE BasePayment SET title = 'forged'; END"_s);

    payment->setValue(u"title"_s, u"edited"_s);
    fixture.context->insertObject(u"Payment"_s)->setValue(u"title"_s, u"added"_s);
    ASSERT_TRUE(fixture.context->save());
    EXPECT_EQ(rawValue(fixture.path(), u"SELECT group_concat(title, ',') FROM "
                                       "(SELECT title FROM BasePayment ORDER BY Z_PK)"_s),
              u"edited,added"_s);
}

TEST(StoreSchema, ATextLongerThanItsBoundIsRefused)
{
    ModelBuilder builder(u"Notes"_s, u"1"_s);
    builder.setTextLimit([](const QString &, const QString &attribute) -> qsizetype {
        return attribute == u"title"_s ? 10 : 0;
    });
    builder.entity(u"Note"_s)
        .attribute(u"title"_s, AttributeType::String)
        .attribute(u"body"_s, AttributeType::String);
    const auto model = builder.build();
    ASSERT_TRUE(model.has_value());

    const struct {
        const char *name;
        QString update;
        std::optional<StoreError> error;
    } cases[] = {
        {"at the bound, and an unbounded text",
         u"title = 'äöüäöüäöüä', body = hex(zeroblob(5000))"_s, std::nullopt},
        {"one past the bound", u"title = '12345678901'"_s,
         StoreError{StoreError::Code::TextTooLong, 0, u"Note.title"_s}},
        // More than SQLite may read of a row: refused before any of it is loaded.
        {"a row too large to read",
         u"body = zeroblob(%1)"_s.arg(sqlite::Connection::maximumRowBytes + 1),
         StoreError{StoreError::Code::TextTooLong, SQLITE_TOOBIG, u"Note"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"notes.sqlite"_s);
        {
            auto store = PersistentStore::open(path, *model);
            ASSERT_TRUE(store.has_value());
            auto context = ObjectContext::create(*store);
            (*context)->insertObject(u"Note"_s)->setValue(u"title"_s, u"short"_s);
            ASSERT_TRUE((*context)->save());
        }
        forge(path, u"UPDATE Note SET "_s + c.update);

        const auto opened = PersistentStore::open(path, *model);
        if (!c.error) {
            EXPECT_TRUE(opened.has_value()) << opened.error().detail.toStdString();
            continue;
        }
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error(), *c.error);
    }
}

} // namespace
} // namespace tarnwick::platform
