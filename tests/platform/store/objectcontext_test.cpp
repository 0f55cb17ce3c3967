/*
 * Checks that what is changed on managed objects ends up in the SQLite file and comes back from
 * it, and that models, hooks, change reports, undo and other contexts keep in step. Many tests
 * change objects in one context, save, and then read through a new context or a plain SQLite
 * connection, because the saving context could answer from its own memory. Tests that hand the
 * file to other code first let go of the context and then of the store. The last tests build
 * models of their own in memory, for entity classes and entities of many attributes.
 */
#include "storetestmodel.h"

#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <limits>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

using test::StoreFixture;

// The text must be a valid decimal: the result is dereferenced unchecked, which suits the literals
// and generated amounts used here.
Decimal decimal(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

QVariant dec(const char *text)
{
    return QVariant::fromValue(decimal(text));
}

// Reads one value straight from the file, as SQLite holds it.
QString rawQuery(const QString &path, const QString &sql)
{
    // Only committed data shows up here, since this connection is separate from the store's. The
    // caller gets the first column of the first row; no row, a NULL and SQL that can't be prepared
    // all give an empty string.
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(database, sql.toUtf8().constData(), -1, &statement, nullptr);
    QString result;
    if (statement && sqlite3_step(statement) == SQLITE_ROW)
        result =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    // The statement goes first: sqlite3_close() refuses with SQLITE_BUSY while one is still open.
    // The text was copied into `result` before, as SQLite's pointer dies with the statement.
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return result;
}

QList<ManagedObject *> fetchAll(ObjectContext &context, const QString &entity,
                                const Predicate &predicate = {}, QList<SortDescriptor> sort = {})
{
    FetchRequest request{entity, predicate, std::move(sort), 0, true};
    auto result = context.fetch(request);
    // error() is asked only when the fetch failed. A failure is recorded and an empty list
    // returned, so the test runs on to its own checks and does not crash here.
    EXPECT_TRUE(result.has_value()) << (result ? QString() : result.error().detail).toStdString();
    return result ? *result : QList<ManagedObject *>();
}

// The hash is stored in the file's metadata, so separate builds of the same declarations must
// agree on it; the test of opening another model version compares the two.
TEST(StoreModel, HashIsStableAndFollowsTheShape)
{
    const auto first = test::testModel();
    const auto second = test::testModel();
    EXPECT_EQ(first->versionHash(), second->versionHash());
    EXPECT_EQ(first->versionHash().size(), 64);

    // Name and version are the same in both models; only the type of one attribute differs, so the
    // hash has to come from the declared shape.
    ModelBuilder changed(u"Test"_s, u"1"_s);
    changed.entity(u"Tag"_s).attribute(u"stringValue"_s, AttributeType::Int32);
    ModelBuilder original(u"Test"_s, u"1"_s);
    original.entity(u"Tag"_s).attribute(u"stringValue"_s, AttributeType::String);
    EXPECT_NE((*changed.build())->versionHash(), (*original.build())->versionHash());

    const EntityDescription *payment = first->entity(u"Payment"_s);
    ASSERT_TRUE(payment);
    EXPECT_EQ(payment->root()->name(), u"BasePayment"_s);
    EXPECT_TRUE(payment->property(u"amount"_s));
    EXPECT_TRUE(first->entity(u"BasePayment"_s)->isAbstract());
    EXPECT_EQ(first->entity(u"BasePayment"_s)->family().size(), 3);
}

TEST(StoreModel, RejectsBrokenDeclarations)
{
    const auto build = [](auto declare) {
        ModelBuilder builder(u"M"_s, u"1"_s);
        declare(builder);
        return builder.build();
    };
    EXPECT_FALSE(build([](ModelBuilder &b) { b.entity(u"A"_s).toOne(u"b"_s, u"Missing"_s); }));
    EXPECT_FALSE(build([](ModelBuilder &b) {
        b.entity(u"A"_s).toOne(u"b"_s, u"B"_s, u"a"_s);
        b.entity(u"B"_s).attribute(u"x"_s, AttributeType::String);
    }));
    // Entity names turn up as table names in the SQL of these tests, so a quote in one can't be
    // let through.
    EXPECT_FALSE(build([](ModelBuilder &b) { b.entity(u"A\"; DROP"_s); }));
    // A subentity repeats an inherited attribute with another type. Subentities share their
    // parent's table, as payments and templates do in BasePayment, so one column would need two
    // types.
    EXPECT_FALSE(build([](ModelBuilder &b) {
        b.entity(u"A"_s).attribute(u"x"_s, AttributeType::String);
        b.entity(u"B"_s, u"A"_s).attribute(u"x"_s, AttributeType::Int32);
    }));
    EXPECT_FALSE(build([](ModelBuilder &b) { b.entity(u"A"_s, u"Nobody"_s); }));
}

TEST(ObjectContext, ASaveOfThousandsOfNewRowsWritesThemAllAndLaterSavesStillWork)
{
    // Past the size at which a save holds fewer pages in memory while it writes.
    constexpr int count = 6000;
    StoreFixture fixture;
    for (int index = 0; index < count; ++index) {
        ManagedObject *payment = fixture.context->insertObject(u"Payment"_s);
        ASSERT_TRUE(payment);
        payment->setValue(u"title"_s, u"Zahlung %1"_s.arg(index));
        payment->setValue(u"amount"_s, dec("10.05"));
    }
    ASSERT_TRUE(fixture.context->save());
    ManagedObject *later = fixture.context->insertObject(u"Payment"_s);
    later->setValue(u"title"_s, u"Danach"_s);
    ASSERT_TRUE(fixture.context->save());
    fixture.context.reset();

    EXPECT_EQ(rawQuery(fixture.path(), u"SELECT count(*) FROM BasePayment"_s),
              QString::number(count + 1));
    // 6000 distinct titles with the right amount: no row was lost, doubled or given another's
    // values. The later payment was given no amount and is not counted.
    EXPECT_EQ(rawQuery(fixture.path(),
                       u"SELECT count(DISTINCT title) FROM BasePayment WHERE amount = '10.05'"_s),
              QString::number(count));
    auto context = fixture.newContext();
    EXPECT_EQ(fetchAll(*context, u"Payment"_s).size(), count + 1);
}

// Leaves in the fixture's file, closed, only payments of the keys and titles given, as another
// tool may have written them.
void writePaymentsWithKeys(StoreFixture &fixture, const QList<std::pair<qint64, QString>> &rows)
{
    // The seed row is written by the store itself, so that copies of it have their columns filled
    // as the store expects, whatever the table looks like.
    fixture.context->insertObject(u"Payment"_s)->setValue(u"title"_s, u"seed"_s);
    ASSERT_TRUE(fixture.context->save());
    // The context goes before its store, and both before another connection writes, so nothing of
    // the store is still open on the file.
    fixture.context.reset();
    fixture.store.reset();
    // The seed moves to a temporary table, which has no primary key, so its key can be rewritten
    // at will. For each pair the single row there gets the new key and title and is copied back.
    // Titles go into the SQL as they are and must hold no single quote.
    QString sql = u"CREATE TEMP TABLE seed AS SELECT * FROM BasePayment; "
                  u"DELETE FROM BasePayment; "_s;
    for (const auto &[key, title] : rows)
        sql += u"UPDATE seed SET Z_PK = %1, title = '%2'; "
               u"INSERT INTO BasePayment SELECT * FROM seed; "_s.arg(key)
                   .arg(title);
    sqlite3 *database = nullptr;
    ASSERT_EQ(sqlite3_open(fixture.path().toUtf8().constData(), &database), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(database, sql.toUtf8().constData(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(database);
}

// A file of another tool may hold any key, up to the largest and down to the smallest 64-bit
// number: a new row takes a free one, in every later save too, and the rows there stay as they
// are.
TEST(ObjectContext, NewRowsTakeFreeKeysWhenTheFileHoldsTheLargestAndSmallestKeys)
{
    const qint64 largest = std::numeric_limits<qint64>::max();
    const qint64 smallest = std::numeric_limits<qint64>::min();
    // In each case no key is left above the largest. The third also fills the low end but for a
    // gap at 4, so neither counting up from the top nor starting at 1 without looking would do.
    const struct {
        const char *name;
        QList<qint64> keys;
    } cases[] = {
        {"the largest", {largest}},
        {"the largest and smallest", {largest, smallest}},
        {"the lowest keys taken, the largest and those below it",
         {1, 2, 3, 5, largest - 1, largest}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture fixture;
        QList<std::pair<qint64, QString>> payments;
        for (const qint64 key : c.keys)
            payments.append({key, u"kept %1"_s.arg(key)});
        ASSERT_NO_FATAL_FAILURE(writePaymentsWithKeys(fixture, payments));

        auto store = PersistentStore::open(fixture.path(), test::testModel());
        ASSERT_TRUE(store);
        auto context = ObjectContext::create(*store);
        ASSERT_TRUE(context);
        // Six rows over three saves, because a free key has to be found again in each save and not
        // just for the first.
        for (const int rows : {3, 1, 2}) {
            for (int row = 0; row < rows; ++row)
                (*context)->insertObject(u"Payment"_s)->setValue(u"title"_s, u"new"_s);
            const auto saved = (*context)->save();
            ASSERT_TRUE(saved) << saved.error().detail.toStdString();
        }
        // These are resets of the owning pointers held in the results: they destroy the context
        // and then the store, so the file is closed before it is read.
        context->reset();
        store->reset();
        EXPECT_EQ(
            rawQuery(fixture.path(), u"SELECT count(*) FROM BasePayment WHERE title = 'new'"_s),
            u"6"_s);
        for (const qint64 key : c.keys)
            EXPECT_EQ(rawQuery(fixture.path(),
                               u"SELECT title FROM BasePayment WHERE Z_PK = %1"_s.arg(key)),
                      u"kept %1"_s.arg(key));
        // New keys must be positive: the only key at or below zero may be the smallest one, so the
        // count is 1 in the second case and 0 in the others.
        EXPECT_EQ(rawQuery(fixture.path(), u"SELECT count(*) FROM BasePayment WHERE Z_PK <= 0"_s),
                  QString::number(c.keys.count(smallest)));
    }
}

// Where the keys above the file's largest are used up, a key freed by a saved deletion is not
// free: undoing the deletion brings the row back with it.
TEST(ObjectContext, AFreeKeyIsNoneOfARowWhoseDeletionCanBeUndone)
{
    const qint64 largest = std::numeric_limits<qint64>::max();
    StoreFixture fixture;
    // With key 1 and the largest taken, deleting the first payment leaves 1 as the obvious free
    // key, which the undo still needs.
    ASSERT_NO_FATAL_FAILURE(
        writePaymentsWithKeys(fixture, {{1, u"deleted"_s}, {largest, u"kept"_s}}));

    auto store = PersistentStore::open(fixture.path(), test::testModel());
    ASSERT_TRUE(store);
    auto context = ObjectContext::create(*store);
    ASSERT_TRUE(context);
    UndoManager undo;
    (*context)->setUndoManager(&undo);
    ManagedObject *deleted = nullptr;
    for (ManagedObject *payment : fetchAll(**context, u"Payment"_s))
        if (payment->value(u"title"_s).toString() == u"deleted"_s)
            deleted = payment;
    ASSERT_NE(deleted, nullptr);
    (*context)->deleteObject(deleted);
    QCoreApplication::processEvents();
    ASSERT_TRUE((*context)->save());
    // Another context, an import's say, takes a key while the deletion can still be undone.
    auto other = ObjectContext::create(*store);
    ASSERT_TRUE(other);
    (*other)->insertObject(u"Payment"_s)->setValue(u"title"_s, u"new"_s);
    ASSERT_TRUE((*other)->save());
    ASSERT_TRUE(undo.undo());
    // Saving the undone deletion brings the row back under its old key 1; had the other context
    // taken that key, the two rows would collide.
    const auto saved = (*context)->save();
    ASSERT_TRUE(saved) << saved.error().detail.toStdString();
    other->reset();
    context->reset();
    store->reset();
    EXPECT_EQ(rawQuery(fixture.path(), u"SELECT title FROM BasePayment WHERE Z_PK = 1"_s),
              u"deleted"_s);
    // The three rows are the restored one, the kept one and the other context's new one.
    EXPECT_EQ(rawQuery(fixture.path(), u"SELECT count(*) FROM BasePayment"_s), u"3"_s);
}

// New rows go in many to a statement: every row must get its own values and links, whatever
// its place in a statement, with payments and templates sharing one table, and a saved
// payment's join rows rewritten in the same save.
TEST(ObjectContext, ManyNewRowsOfSeveralEntitiesKeepTheirOwnValuesAndLinks)
{
    StoreFixture fixture;
    ObjectContext &context = *fixture.context;
    QList<ManagedObject *> tags;
    for (const QString &name : {u"rot"_s, u"grün"_s, u"blau"_s}) {
        tags.append(context.insertObject(u"Tag"_s));
        tags.last()->setValue(u"stringValue"_s, name);
    }
    // Saved ahead with rot and grün, so that the big save below has to replace existing join rows
    // while it also inserts new ones.
    ManagedObject *saved = context.insertObject(u"Payment"_s);
    saved->setValue(u"title"_s, u"saved"_s);
    saved->setObjects(u"tags"_s, {tags[0], tags[1]});
    ASSERT_TRUE(context.save());

    struct Expected {
        QString entity;
        QString amount;
        QString address;
        QStringList tags;
    };
    QHash<QString, Expected> expected;
    // Not a multiple of any statement's rows, and templates in runs of their own too.
    constexpr int count = 203;
    for (int i = 0; i < count; ++i) {
        // Every fifth row is a template, and so is each from 151 to 189, which gives both single
        // templates and a long run among the payments.
        const QString entity = i % 5 == 0 || (i > 150 && i < 190) ? u"Template"_s : u"Payment"_s;
        ManagedObject *payment = context.insertObject(entity);
        const QString title = u"P %1"_s.arg(i);
        // Each row's amount differs: 7 gives 7.07 and 150 gives 150.50, so a value that slipped
        // into a neighbouring row shows.
        const QString amount = u"%1.%2"_s.arg(i).arg(i % 100, 2, 10, QChar(u'0'));
        payment->setValue(u"title"_s, title);
        payment->setValue(u"amount"_s, dec(amount.toLatin1().constData()));
        QString addressName;
        if (i % 3 != 0) {
            ManagedObject *address = context.insertObject(u"Address"_s);
            addressName = u"A %1"_s.arg(i);
            address->setValue(u"name"_s, addressName);
            payment->setObject(u"creditorAddress"_s, address);
        }
        QStringList names;
        // The three low bits of i choose the tags: 5 is binary 101 and gives rot and blau, 8 gives
        // none.
        for (int t = 0; t < 3; ++t) {
            if ((i >> t) & 1) {
                payment->addObject(u"tags"_s, tags[t]);
                names.append(tags[t]->value(u"stringValue"_s).toString());
            }
        }
        expected.insert(title, {entity, amount, addressName, names});
    }
    saved->setObjects(u"tags"_s, {tags[2]});
    ASSERT_TRUE(context.save());

    auto reader = fixture.newContext();
    const QList<ManagedObject *> read = fetchAll(*reader, u"BasePayment"_s);
    ASSERT_EQ(read.size(), count + 1);
    for (ManagedObject *payment : read) {
        const QString title = payment->value(u"title"_s).toString();
        QStringList names;
        for (ManagedObject *tag : payment->objects(u"tags"_s))
            names.append(tag->value(u"stringValue"_s).toString());
        // Both lists are sorted, so only which tags are linked counts and not their order.
        names.sort();
        if (title == u"saved"_s) {
            EXPECT_EQ(names, QStringList{u"blau"_s});
            continue;
        }
        ASSERT_TRUE(expected.contains(title)) << title.toStdString();
        Expected wanted = expected.value(title);
        wanted.tags.sort();
        EXPECT_EQ(payment->entity().name(), wanted.entity) << title.toStdString();
        EXPECT_EQ(payment->value(u"amount"_s), dec(wanted.amount.toLatin1().constData()))
            << title.toStdString();
        const ManagedObject *address = payment->object(u"creditorAddress"_s);
        EXPECT_EQ(address ? address->value(u"name"_s).toString() : QString(), wanted.address)
            << title.toStdString();
        EXPECT_EQ(names, wanted.tags) << title.toStdString();
    }
    // Of 203 rows the 68 whose number is a multiple of 3 have no address, which leaves 135; the
    // count shows that none was written twice.
    EXPECT_EQ(rawQuery(fixture.path(), u"SELECT count(*) FROM Address"_s), u"135"_s);
}

TEST(ObjectContext, SavesEveryAttributeKindAndReadsItBack)
{
    StoreFixture fixture;
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1735689600123LL, Qt::UTC);
    ManagedObject *payment = fixture.context->insertObject(u"Payment"_s);
    ASSERT_TRUE(payment);
    EXPECT_TRUE(payment->setValue(u"title"_s, u"Miete Jänner"_s));
    EXPECT_TRUE(payment->setValue(u"amount"_s, dec("1234.50")));
    EXPECT_TRUE(payment->setValue(u"executionDate"_s, when));
    EXPECT_TRUE(payment->setValue(u"rawType"_s, 21));
    EXPECT_TRUE(payment->setValue(u"count64"_s, qint64(1) << 40));
    EXPECT_TRUE(payment->setValue(u"ratio"_s, 0.25));
    EXPECT_TRUE(payment->setValue(u"data"_s, QByteArray("\0\1\2", 3)));
    // Refused values change nothing: 70000 is out of range for rawType, a number is no title, and
    // an unknown name has no property. The reads below still find 21 and the text.
    EXPECT_FALSE(payment->setValue(u"rawType"_s, 70000));
    EXPECT_FALSE(payment->setValue(u"title"_s, 12));
    EXPECT_FALSE(payment->setValue(u"nothing"_s, 12));
    // Two settings with true and 1 test whether an attribute that takes both remembers which it
    // was given; SQLite itself has no boolean type to tell them apart.
    ManagedObject *setting = fixture.context->insertObject(u"Setting"_s);
    setting->setValue(u"value"_s, true);
    ManagedObject *number = fixture.context->insertObject(u"Setting"_s);
    number->setValue(u"value"_s, 1);
    EXPECT_EQ(fixture.context->insertObject(u"BasePayment"_s), nullptr);
    ASSERT_TRUE(fixture.context->save());
    // The id is what carries over to another context; the object pointer ends with its own context
    // in the next line.
    const ObjectId id = payment->objectId();
    fixture.context.reset();

    // Decimals are canonical text, dates whole milliseconds.
    EXPECT_EQ(
        rawQuery(fixture.path(), u"SELECT typeof(amount) || ':' || amount FROM BasePayment"_s),
        u"text:1234.5"_s);
    EXPECT_EQ(rawQuery(fixture.path(),
                       u"SELECT typeof(executionDate) || ':' || executionDate FROM BasePayment"_s),
              u"integer:1735689600123"_s);

    auto context = fixture.newContext();
    auto found = context->existingObject(id);
    ASSERT_TRUE(found);
    ManagedObject *read = *found;
    EXPECT_EQ(read->value(u"title"_s).toString(), u"Miete Jänner"_s);
    EXPECT_EQ(read->value(u"amount"_s).value<Decimal>(), decimal("1234.5"));
    EXPECT_EQ(read->value(u"executionDate"_s).toDateTime(), when);
    EXPECT_EQ(read->value(u"rawType"_s).toLongLong(), 21);
    EXPECT_EQ(read->value(u"count64"_s).toLongLong(), qint64(1) << 40);
    EXPECT_EQ(read->value(u"ratio"_s).toDouble(), 0.25);
    EXPECT_EQ(read->value(u"data"_s).toByteArray(), QByteArray("\0\1\2", 3));
    EXPECT_TRUE(read->value(u"isActive"_s).toBool());
    // An integer never set stays detectably unset.
    EXPECT_FALSE(read->isSet(u"bcNo"_s));
    // branchID was given no value here either; unlike bcNo it counts as set, so a value that comes
    // from the model is told apart from one that is missing.
    EXPECT_TRUE(read->isSet(u"branchID"_s));
    // Never set here: the text is derived from the title, in angle brackets.
    EXPECT_EQ(read->value(u"displayTitle"_s).toString(), u"<Miete Jänner>"_s);

    const auto settings = fetchAll(*context, u"Setting"_s, {}, {{u"value"_s, true, {}}});
    ASSERT_EQ(settings.size(), 2);
    QList<int> kinds;
    for (ManagedObject *object : settings)
        kinds.append(object->value(u"value"_s).metaType().id());
    EXPECT_TRUE(kinds.contains(QMetaType::Bool));
    EXPECT_TRUE(kinds.contains(QMetaType::LongLong));
}

TEST(ObjectContext, DocumentsKeepOneFileAndSharedStoresLogAhead)
{
    {
        StoreFixture fixture;
        fixture.context->insertObject(u"Tag"_s)->setValue(u"stringValue"_s, u"a"_s);
        ASSERT_TRUE(fixture.context->save());
        EXPECT_EQ(rawQuery(fixture.path(), u"PRAGMA journal_mode"_s), u"delete"_s);
        const QString path = fixture.path();
        fixture.context.reset();
        fixture.store.reset();
        // files() lists the store itself first; mid(1) leaves its companions, which must be gone
        // once the store is closed.
        for (const QString &companion : PersistentStore::files(path).mid(1))
            EXPECT_FALSE(QFile::exists(companion)) << companion.toStdString();
    }
    StoreFixture shared(PersistentStore::Kind::Shared);
    // Asked through another connection, which works because SQLite records write-ahead logging in
    // the database file itself.
    EXPECT_EQ(rawQuery(shared.path(), u"PRAGMA journal_mode"_s), u"wal"_s);
}

TEST(ObjectContext, OpeningAnotherModelVersionFailsAndLeavesTheFile)
{
    StoreFixture fixture;
    fixture.context->insertObject(u"Tag"_s);
    ASSERT_TRUE(fixture.context->save());
    fixture.context.reset();
    fixture.store.reset();
    // The bytes before and after are compared, so even a small write by the refused open, such as
    // a changed header, would be noticed.
    QFile file(fixture.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    ModelBuilder other(u"Test"_s, u"2"_s);
    other.entity(u"Tag"_s).attribute(u"text"_s, AttributeType::String);
    auto opened = PersistentStore::open(fixture.path(), *other.build());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, StoreError::Code::IncompatibleModel);

    // Metadata has to be readable without the fitting model, so that a caller can learn which
    // version wrote a file it can't open.
    auto metadata = PersistentStore::readMetadata(fixture.path());
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->modelName, u"Test"_s);
    EXPECT_EQ(metadata->versionIdentifier, u"1"_s);
    EXPECT_EQ(metadata->versionHash, test::testModel()->versionHash());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    for (const QString &companion : PersistentStore::files(fixture.path()).mid(1))
        EXPECT_FALSE(QFile::exists(companion));
}

TEST(PersistentStore, ReportsAFileThatIsNoDatabase)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"garbage.sqlite"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // There is no SQLite header in this, which SQLite notices only on the first read and not when
    // it opens the file; open() must therefore read something before it reports success.
    file.write(QByteArray(4096, 'x'));
    file.close();
    auto opened = PersistentStore::open(path, test::testModel());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, StoreError::Code::OpenFailed);
    EXPECT_EQ(opened.error().sqliteCode, SQLITE_NOTADB);
    EXPECT_FALSE(PersistentStore::readMetadata(path));
}

TEST(ObjectContext, KeepsOneObjectPerRow)
{
    StoreFixture fixture;
    ManagedObject *tag = fixture.context->insertObject(u"Tag"_s);
    tag->setValue(u"stringValue"_s, u"rent"_s);
    ASSERT_TRUE(fixture.context->save());
    const auto first = fetchAll(*fixture.context, u"Tag"_s);
    const auto second = fetchAll(*fixture.context, u"Tag"_s);
    ASSERT_EQ(first.size(), 1);
    // Pointer equality is meant: fetching the row again must give the object already in use, or
    // two copies could hold different unsaved values.
    EXPECT_EQ(first.first(), tag);
    EXPECT_EQ(second.first(), tag);

    auto other = fixture.newContext();
    auto there = other->existingObject(tag->objectId());
    ASSERT_TRUE(there);
    EXPECT_NE(*there, tag);
    EXPECT_EQ((*there)->objectId(), tag->objectId());
    EXPECT_EQ((*there)->value(u"stringValue"_s).toString(), u"rent"_s);
}

TEST(ObjectContext, KeepsInversesInStepIncludingOrderedLists)
{
    StoreFixture fixture;
    ObjectContext &context = *fixture.context;
    ManagedObject *first = context.insertObject(u"Group"_s);
    ManagedObject *second = context.insertObject(u"Group"_s);
    QList<ManagedObject *> payments;
    for (int i = 0; i < 3; ++i) {
        payments.append(context.insertObject(u"Payment"_s));
        payments.last()->setValue(u"title"_s, QString::number(i));
        first->addObject(u"payments"_s, payments.last());
    }
    EXPECT_EQ(payments[1]->object(u"paymentGroup"_s), first);

    // Moving a payment takes it out of its old group.
    payments[1]->setObject(u"paymentGroup"_s, second);
    EXPECT_EQ(first->objects(u"payments"_s), (QList<ManagedObject *>{payments[0], payments[2]}));
    EXPECT_EQ(second->objects(u"payments"_s), QList<ManagedObject *>{payments[1]});
    first->insertObject(u"payments"_s, payments[1], 0);
    EXPECT_EQ(first->objects(u"payments"_s),
              (QList<ManagedObject *>{payments[1], payments[0], payments[2]}));
    EXPECT_TRUE(second->objects(u"payments"_s).isEmpty());
    EXPECT_EQ(payments[1]->object(u"paymentGroup"_s), first);

    // Many-to-many, with a template among the payments of a tag.
    ManagedObject *tag = context.insertObject(u"Tag"_s);
    ManagedObject *templ = context.insertObject(u"Template"_s);
    payments[0]->addObject(u"tags"_s, tag);
    tag->addObject(u"payments"_s, templ);
    EXPECT_EQ(tag->objects(u"payments"_s), (QList<ManagedObject *>{payments[0], templ}));
    EXPECT_EQ(templ->objects(u"tags"_s), QList<ManagedObject *>{tag});
    // A tag is no group: the target's entity is checked, and the payment stays in the group it
    // had.
    EXPECT_FALSE(payments[0]->setObject(u"paymentGroup"_s, tag));
    ASSERT_TRUE(context.save());

    auto reader = fixture.newContext();
    ManagedObject *group = *reader->existingObject(first->objectId());
    QStringList titles;
    for (ManagedObject *payment : group->objects(u"payments"_s))
        titles.append(payment->value(u"title"_s).toString());
    // Titles are the creation numbers, so 1, 0, 2 is the order after the insertion at the front
    // and not that of creation; a stored ordered list must keep it.
    EXPECT_EQ(titles, (QStringList{u"1"_s, u"0"_s, u"2"_s}));
    ManagedObject *storedTag = *reader->existingObject(tag->objectId());
    EXPECT_EQ(storedTag->objects(u"payments"_s).size(), 2);
    EXPECT_EQ(storedTag->value(u"payments.@count"_s).toLongLong(), 2);
}

// Long lists are compared another way than short ones; the inverses must come out the same.
TEST(ObjectContext, KeepsInversesOfLongLists)
{
    StoreFixture fixture;
    ObjectContext &context = *fixture.context;
    ManagedObject *first = context.insertObject(u"Group"_s);
    ManagedObject *second = context.insertObject(u"Group"_s);
    QList<ManagedObject *> payments;
    for (int i = 0; i < 40; ++i) {
        payments.append(context.insertObject(u"Payment"_s));
        // Inserting at i / 2 puts each new payment in the middle, so the list's order differs from
        // that of creation.
        first->insertObject(u"payments"_s, payments.last(), i / 2);
    }
    EXPECT_EQ(first->objects(u"payments"_s).size(), 40);

    // Half of them move to the other group, which already holds a few of its own.
    QList<ManagedObject *> kept = payments.mid(0, 20);
    QList<ManagedObject *> moved = payments.mid(20);
    for (int i = 0; i < 3; ++i)
        second->addObject(u"payments"_s, context.insertObject(u"Payment"_s));
    // 3 of its own, 20 moved and 2 of those repeated are 25 entries; the list must keep 23, since
    // an object stands in it once.
    QList<ManagedObject *> grown = second->objects(u"payments"_s) + moved + moved.mid(0, 2);
    ASSERT_TRUE(second->setObjects(u"payments"_s, grown));
    EXPECT_EQ(second->objects(u"payments"_s).size(), 23);
    // The moves have already taken 20 out of this list. Setting the rest puts them in creation
    // order, which the last check compares exactly.
    ASSERT_TRUE(first->setObjects(u"payments"_s, kept));
    for (ManagedObject *payment : kept)
        EXPECT_EQ(payment->object(u"paymentGroup"_s), first);
    for (ManagedObject *payment : moved)
        EXPECT_EQ(payment->object(u"paymentGroup"_s), second);

    // Emptying the long list lets go of every member.
    ASSERT_TRUE(second->setObjects(u"payments"_s, {}));
    for (ManagedObject *payment : moved)
        EXPECT_EQ(payment->object(u"paymentGroup"_s), nullptr);
    EXPECT_EQ(first->objects(u"payments"_s), kept);
}

TEST(ObjectContext, DeleteNullifiesEveryReferenceAndCascades)
{
    StoreFixture fixture;
    ObjectContext &context = *fixture.context;
    ManagedObject *address = context.insertObject(u"Address"_s);
    ManagedObject *a = context.insertObject(u"Payment"_s);
    ManagedObject *b = context.insertObject(u"Payment"_s);
    ManagedObject *folder = context.insertObject(u"Folder"_s);
    ManagedObject *group = context.insertObject(u"Group"_s);
    ManagedObject *info = context.insertObject(u"Info"_s);
    a->setObject(u"creditorAddress"_s, address);
    b->setObject(u"creditorAddress"_s, address);
    // The info belongs to the payment and is deleted with it; the address and the group are only
    // linked.
    a->setObject(u"info"_s, info);
    a->setObject(u"paymentGroup"_s, group);
    folder->addObject(u"addresses"_s, address);
    ASSERT_TRUE(context.save());

    // A reference held only in the file (not loaded here) must go too.
    auto other = fixture.newContext();
    // The test loads just the address, a and the info in this context, so the links held by b, the
    // folder and the group have to be found in the file.
    ManagedObject *storedAddress = *other->existingObject(address->objectId());
    other->deleteObject(storedAddress);
    ManagedObject *storedA = *other->existingObject(a->objectId());
    ManagedObject *storedInfo = *other->existingObject(info->objectId());
    other->deleteObject(storedA);
    EXPECT_TRUE(storedA->isDeleted());
    EXPECT_TRUE(storedInfo->isDeleted());
    // Deleted counts at once, before the save: the row is still in the file, but the id no longer
    // leads to an object.
    EXPECT_FALSE(other->existingObject(info->objectId()));
    ASSERT_TRUE(other->save());

    auto reader = fixture.newContext();
    EXPECT_EQ((*reader->existingObject(b->objectId()))->object(u"creditorAddress"_s), nullptr);
    EXPECT_TRUE((*reader->existingObject(folder->objectId()))->objects(u"addresses"_s).isEmpty());
    EXPECT_TRUE((*reader->existingObject(group->objectId()))->objects(u"payments"_s).isEmpty());
    EXPECT_FALSE(reader->existingObject(info->objectId()));
    EXPECT_FALSE(reader->existingObject(address->objectId()));

    // In memory as well.
    ManagedObject *c = context.insertObject(u"Payment"_s);
    ManagedObject *shared = context.insertObject(u"Address"_s);
    c->setObject(u"creditorAddress"_s, shared);
    context.deleteObject(shared);
    EXPECT_EQ(c->object(u"creditorAddress"_s), nullptr);
}

TEST(ObjectContext, AFailedSaveWritesNothingKeepsTheChangesAndGivesTheCode)
{
    StoreFixture fixture;
    ObjectContext &context = *fixture.context;
    ManagedObject *tag = context.insertObject(u"Tag"_s);
    tag->setValue(u"stringValue"_s, u"first"_s);
    // Arms one failure for the next commit; the save after that goes through without anything
    // being switched back.
    fixture.store->failNextCommit(SQLITE_CORRUPT);
    auto saved = context.save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, StoreError::Code::SaveFailed);
    EXPECT_EQ(saved.error().sqliteCode, 11);
    EXPECT_TRUE(context.hasChanges());
    EXPECT_TRUE(tag->isInserted());
    // The save fails as a whole: not even the insert is left in the file, while the context keeps
    // the tag as inserted for the next try.
    EXPECT_EQ(rawQuery(fixture.path(), u"SELECT COUNT(*) FROM Tag"_s), u"0"_s);

    ASSERT_TRUE(context.save());
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(rawQuery(fixture.path(), u"SELECT COUNT(*) FROM Tag"_s), u"1"_s);
}

TEST(ObjectContext, AFailedSetUpdateKeepsTheStoredSet)
{
    StoreFixture fixture;
    ObjectContext &context = *fixture.context;
    ManagedObject *payment = context.insertObject(u"Payment"_s);
    ManagedObject *red = context.insertObject(u"Tag"_s);
    ManagedObject *blue = context.insertObject(u"Tag"_s);
    payment->setObjects(u"tags"_s, {red, blue});
    ASSERT_TRUE(context.save());

    ManagedObject *green = context.insertObject(u"Tag"_s);
    // Swaps both stored tags for a new one, which changes several join rows at once; a commit that
    // fails must leave neither the removal nor the addition behind.
    payment->setObjects(u"tags"_s, {green});
    fixture.store->failNextCommit(SQLITE_IOERR);
    auto saved = context.save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().sqliteCode, SQLITE_IOERR);

    auto reader = fixture.newContext();
    EXPECT_EQ((*reader->existingObject(payment->objectId()))->objects(u"tags"_s).size(), 2);
    ASSERT_TRUE(context.save());
    auto after = fixture.newContext();
    // The expected object is looked up in the same context, since green itself belongs to the
    // other one and would never compare equal.
    EXPECT_EQ((*after->existingObject(payment->objectId()))->objects(u"tags"_s),
              QList<ManagedObject *>{*after->existingObject(green->objectId())});
}

TEST(ObjectContext, WillSaveHooksChangesGoIntoTheSameSave)
{
    StoreFixture fixture;
    ObjectContext &context = *fixture.context;
    int storeCalls = 0;
    // Runs before the rows are written. Setting a value here changes the context during its own
    // save, and that change must be neither lost nor left over for a later save.
    context.addWillSaveHook([](ObjectContext &saving) {
        for (ManagedObject *object : saving.insertedObjects()) {
            if (object->entity().name() == u"Tag")
                object->setValue(u"stringValue"_s, u"stamped"_s);
        }
    });
    // Registered on the store, so it is called for saves of the second context too, while the hook
    // above belongs to one context.
    const int handle =
        fixture.store->addWillSaveHook([&storeCalls](ObjectContext &) { ++storeCalls; });
    ManagedObject *tag = context.insertObject(u"Tag"_s);
    ASSERT_TRUE(context.save());
    EXPECT_EQ(storeCalls, 1);
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(rawQuery(fixture.path(), u"SELECT stringValue FROM Tag"_s), u"stamped"_s);
    EXPECT_EQ(tag->value(u"stringValue"_s).toString(), u"stamped"_s);

    auto other = fixture.newContext();
    other->insertObject(u"Tag"_s);
    ASSERT_TRUE(other->save());
    EXPECT_EQ(storeCalls, 2);
    fixture.store->removeWillSaveHook(handle);
    ASSERT_TRUE(other->save());
    EXPECT_EQ(storeCalls, 2);
}

// A save in the turn that made the changes reports them once, with what the hooks stamped on
// them; what an observer changes in answer is stamped too and saved with them.
TEST(ObjectContext, ASaveReportsTheTurnOnceWithWhatItsHooksChangedAndStampsTheAnswers)
{
    StoreFixture fixture;
    ObjectContext &context = *fixture.context;
    int hookCalls = 0;
    context.addWillSaveHook([&hookCalls](ObjectContext &saving) {
        ++hookCalls;
        // The second call finds both groups and stamps the first again with the same value, which
        // must not show up as an update.
        for (ManagedObject *object : saving.insertedObjects())
            object->setValue(u"name"_s, u"stamped"_s);
    });
    QList<ObjectsChange> changes;
    QStringList namesHeard;
    ManagedObject *answer = nullptr;
    QObject::connect(&context, &ObjectContext::objectsDidChange, &context,
                     [&](const ObjectsChange &change) {
                         changes.append(change);
                         for (ManagedObject *object : change.inserted)
                             namesHeard.append(object->value(u"name"_s).toString());
                         // An observer that makes an object of its own when it hears of one.
                         if (!answer && change.inserted.size() == 1) {
                             answer = context.insertObject(u"Group"_s);
                             answer->setValue(u"name"_s, u"answer"_s);
                         }
                     });
    ManagedObject *group = context.insertObject(u"Group"_s);
    group->setValue(u"name"_s, u"typed"_s);
    ASSERT_TRUE(context.save());

    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0].inserted, QList<ManagedObject *>{group});
    EXPECT_TRUE(changes[0].updated.isEmpty());
    ASSERT_TRUE(answer);
    EXPECT_EQ(changes[1].inserted, QList<ManagedObject *>{answer});
    EXPECT_TRUE(changes[1].updated.isEmpty());
    EXPECT_EQ(namesHeard, (QStringList{u"stamped"_s, u"stamped"_s}));
    // Once for the typed group and once more after the observer's answer, which is therefore
    // stored as stamped and not as answer.
    EXPECT_EQ(hookCalls, 2);
    EXPECT_FALSE(context.hasChanges());
    // Group is a keyword in SQL and has to be quoted. Both names are equal, so the order of
    // joining them doesn't matter.
    EXPECT_EQ(rawQuery(fixture.path(), u"SELECT group_concat(name) FROM \"Group\""_s),
              u"stamped,stamped"_s);
}

TEST(ObjectContext, ReportsChangesOncePerTurnWithPreviousValues)
{
    StoreFixture fixture;
    ObjectContext &context = *fixture.context;
    ManagedObject *payment = context.insertObject(u"Payment"_s);
    payment->setValue(u"title"_s, u"old"_s);
    ASSERT_TRUE(context.save());

    QList<ObjectsChange> changes;
    QObject::connect(&context, &ObjectContext::objectsDidChange, &context,
                     [&changes](const ObjectsChange &change) { changes.append(change); });
    payment->setValue(u"title"_s, u"new"_s);
    // Two changes in one turn make one report, whose previous value is old, from before the turn,
    // and not new, the step between.
    payment->setValue(u"title"_s, u"newer"_s);
    ManagedObject *tag = context.insertObject(u"Tag"_s);
    EXPECT_TRUE(changes.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].inserted, QList<ManagedObject *>{tag});
    EXPECT_EQ(changes[0].updated, QList<ManagedObject *>{payment});
    EXPECT_EQ(changes[0].previousValues.value(payment).value(u"title"_s).toString(), u"old"_s);

    context.deleteObject(tag);
    // Reports now, without the event loop. The processEvents() further down checks that the turn
    // isn't reported a second time.
    context.processPendingChanges();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[1].deleted, QList<ManagedObject *>{tag});
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.size(), 2);
}

TEST(ObjectContext, FetchRefusesAnotherThread)
{
    StoreFixture fixture;
    fixture.context->insertObject(u"Tag"_s);
    ASSERT_TRUE(fixture.context->save());
    std::optional<StoreError> error;
    // -1 means the block never ran and -2 that the count failed, so both differ from any true
    // count.
    qsizetype countThere = -1;
    QThread *worker = QThread::create([&] {
        // The context belongs to the test's thread, so a direct fetch is refused with an error;
        // performAndWait() takes the block to that thread and holds the worker until it is done.
        auto fetched = fixture.context->fetch({u"Tag"_s, {}, {}, 0, true});
        if (!fetched)
            error = fetched.error();
        fixture.context->performAndWait([&] {
            countThere = fixture.context->count({u"Tag"_s, {}, {}, 0, true}).value_or(-2);
        });
    });
    QSignalSpy finished(worker, &QThread::finished);
    worker->start();
    // wait() runs this thread's event loop, which lets the worker's block run here; simply
    // blocking until the worker ends would leave each waiting for the other.
    ASSERT_TRUE(finished.wait(5000));
    delete worker;
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, StoreError::Code::WrongThread);
    EXPECT_EQ(countThere, 1);
}

TEST(PersistentStore, MovesCompanionFilesWithTheStore)
{
    QTemporaryDir folder;
    const QString from = folder.filePath(u"a.sqlite"_s);
    const QString to = folder.filePath(u"b.sqlite"_s);
    for (const QString &file : PersistentStore::files(from)) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each file holds its own path, so a copy shows which source it came from: a companion of
        // b.sqlite must contain the path of the same companion of a.sqlite.
        f.write(file.toUtf8());
    }
    // Stands for the leftover of an earlier store at the target; a foreign log beside a copied
    // database could be taken for its own.
    QFile stale(to + u"-wal"_s);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ASSERT_TRUE(PersistentStore::copyFiles(from, to));
    for (const QString &file : PersistentStore::files(to)) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_EQ(f.readAll(), from.toUtf8() + file.mid(to.size()).toUtf8());
    }
    // Copying a store onto itself is refused and has to leave its files in place.
    EXPECT_FALSE(PersistentStore::copyFiles(from, from));
    EXPECT_TRUE(QFile::exists(from));
    ASSERT_TRUE(PersistentStore::removeFiles(from));
    for (const QString &file : PersistentStore::files(from))
        EXPECT_FALSE(QFile::exists(file));
}

TEST(PersistentStore, InMemoryStoreServesContextsAndBacksUpToOneFile)
{
    StoreFixture fixture(PersistentStore::Kind::InMemory);
    ManagedObject *tag = fixture.context->insertObject(u"Tag"_s);
    tag->setValue(u"stringValue"_s, u"scratch"_s);
    ASSERT_TRUE(fixture.context->save());
    // There is no file to meet in: a second context sees the save because both work on the store's
    // own memory.
    auto second = fixture.newContext();
    EXPECT_EQ(fetchAll(*second, u"Tag"_s).size(), 1);

    const QString target = fixture.folder.filePath(u"Imported.sqlite"_s);
    // Both an old file and an old log stand at the target. The backup must replace the first and
    // remove the second, or SQLite could try to apply the old log to the new file.
    for (const QString &file : {target, target + u"-wal"_s}) {
        QFile stale(file);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }
    ASSERT_TRUE(fixture.store->backup(target));
    EXPECT_EQ(rawQuery(target, u"PRAGMA journal_mode"_s), u"delete"_s);
    EXPECT_FALSE(QFile::exists(target + u"-wal"_s));
    EXPECT_TRUE(QDir(fixture.folder.path()).entryList({u"*.backup-*"_s}).isEmpty());
    auto opened = PersistentStore::open(target, test::testModel());
    ASSERT_TRUE(opened);
    auto context = *ObjectContext::create(*opened);
    const auto tags = fetchAll(*context, u"Tag"_s);
    ASSERT_EQ(tags.size(), 1);
    EXPECT_EQ(tags.first()->value(u"stringValue"_s).toString(), u"scratch"_s);

    // The store in memory leaves out indexes a file has; its copy has them all again.
    const QString made = fixture.folder.filePath(u"Made.sqlite"_s);
    ASSERT_TRUE(PersistentStore::open(made, test::testModel(), PersistentStore::Kind::Document));
    // All schema entries are joined into one text, in name order. ifnull() is needed for SQLite's
    // automatic indexes, which have no SQL: a NULL would make the whole entry vanish from the
    // list.
    const QString schema = u"SELECT group_concat(type || ' ' || name || ' ' || ifnull(sql, ''), "
                           u"char(10)) FROM (SELECT * FROM sqlite_master ORDER BY name)"_s;
    // Makes sure that the file has such an index at all, or the comparison would prove nothing
    // about it.
    EXPECT_TRUE(rawQuery(made, schema).contains(u"_Z_ENT"_s));
    EXPECT_EQ(rawQuery(target, schema), rawQuery(made, schema));
}

TEST(PersistentStore, InMemoryStoreTakesSavesFromAWorkerThread)
{
    StoreFixture fixture(PersistentStore::Kind::InMemory);
    QSignalSpy changed(fixture.context.get(), &ObjectContext::objectsDidChange);
    ObjectContext::performBackgroundTask(fixture.store, [](ObjectContext &background) {
        for (int i = 0; i < 50; ++i)
            background.insertObject(u"Tag"_s)->setValue(u"stringValue"_s, QString::number(i));
        (void)background.save();
    });
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(*fixture.context->count({u"Tag"_s, {}, {}, 0, true}), 50);
}

TEST(PersistentStore, AFailedBackupLeavesTheTargetAsItWas)
{
    StoreFixture fixture(PersistentStore::Kind::InMemory);
    const QString target = fixture.folder.filePath(u"Kept"_s);
    // A folder that isn't empty can't be replaced by a file, so the backup fails at the target and
    // not at its source.
    ASSERT_TRUE(QDir().mkpath(target + u"/inside"_s));
    EXPECT_FALSE(fixture.store->backup(target));
    EXPECT_TRUE(QFileInfo::exists(target + u"/inside"_s));
    EXPECT_TRUE(QDir(fixture.folder.path()).entryList({u"*.backup-*"_s}).isEmpty());
}

TEST(PersistentStore, ABackgroundTaskWithoutAContextReportsWhy)
{
    StoreFixture fixture;
    // With the file gone, the new connection that the task needs can't be opened, though the
    // fixture's own is still open.
    ASSERT_TRUE(QFile::remove(fixture.path()));
    std::atomic<bool> worked = false;
    std::atomic<int> code = 0;
    QSemaphore answered;
    ObjectContext::performBackgroundTask(
        fixture.store, [&worked](ObjectContext &) { worked = true; },
        [&code, &answered](const StoreError &error) {
            code = error.sqliteCode;
            answered.release();
        });
    // This blocks without running the event loop, so the error handler has to be called on another
    // thread; a call queued to this one would never arrive.
    ASSERT_TRUE(answered.tryAcquire(1, 5000));
    EXPECT_FALSE(worked);
    EXPECT_EQ(code, SQLITE_CANTOPEN);
}

TEST(ObjectContext, ASaveReachesTheOtherContexts)
{
    StoreFixture fixture;
    ManagedObject *kept = fixture.context->insertObject(u"Tag"_s);
    kept->setValue(u"stringValue"_s, u"before"_s);
    ManagedObject *dropped = fixture.context->insertObject(u"Tag"_s);
    ASSERT_TRUE(fixture.context->save());

    auto other = fixture.newContext();
    ManagedObject *keptThere = *other->existingObject(kept->objectId());
    ManagedObject *droppedThere = *other->existingObject(dropped->objectId());
    kept->setValue(u"stringValue"_s, u"after"_s);
    fixture.context->deleteObject(dropped);
    fixture.context->insertObject(u"Tag"_s);
    QList<ObjectsChange> changes;
    QObject::connect(other.get(), &ObjectContext::objectsDidChange, other.get(),
                     [&changes](const ObjectsChange &change) { changes.append(change); });
    ASSERT_TRUE(fixture.context->save());
    // Ends the turn in the other context, which brings what the save merged into one report.
    other->processPendingChanges();

    EXPECT_EQ(keptThere->value(u"stringValue"_s).toString(), u"after"_s);
    EXPECT_TRUE(droppedThere->isDeleted());
    EXPECT_EQ(fetchAll(*other, u"Tag"_s).size(), 2);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes[0].updated.contains(keptThere));
    EXPECT_TRUE(changes[0].deleted.contains(droppedThere));
    EXPECT_EQ(changes[0].inserted.size(), 1);
    EXPECT_EQ(changes[0].previousValues.value(keptThere).value(u"stringValue"_s).toString(),
              u"before"_s);
}

} // namespace
} // namespace tarnwick::platform

namespace tarnwick::platform {
namespace {

/// A role an entity class may adopt, asked at run time.
class Searchable {
public:
    virtual ~Searchable() = default;
    virtual QString searchText() const = 0;
};

class Note final : public ManagedObject, public Searchable {
public:
    QString text() const { return value(u"text"_s).toString(); }
    QString searchText() const override { return text().toLower(); }
    int awakenings = 0;

protected:
    // Runs on insertion only: a fetched note reads its text from the row, and a second run would
    // overwrite it. The counter makes this visible.
    void awakeFromInsert() override
    {
        ++awakenings;
        setValue(u"text"_s, u"New Note"_s);
    }
};

TEST(ObjectContext, MakesTheEntityClassesOfTheModel)
{
    ModelBuilder builder(u"Notes"_s, u"1"_s);
    // The factory decides the C++ class of the objects made for this entity, whether inserted or
    // fetched. Without it the casts below would fail.
    builder.entity(u"Note"_s).attribute(u"text"_s, AttributeType::String).factory([] {
        return std::make_unique<Note>();
    });
    auto store = *PersistentStore::openInMemory(*builder.build());
    auto context = *ObjectContext::create(store);
    Note *note = context->insert<Note>(u"Note"_s);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->awakenings, 1);
    EXPECT_EQ(note->text(), u"New Note"_s);
    ASSERT_TRUE(context->save());

    auto other = *ObjectContext::create(store);
    auto fetched = other->fetch({u"Note"_s, {}, {}, 0, true});
    ASSERT_TRUE(fetched && fetched->size() == 1);
    // A cast sideways from ManagedObject to Searchable; it succeeds only if the fetched object
    // really was made as a Note.
    auto *searchable = dynamic_cast<Searchable *>(fetched->first());
    ASSERT_TRUE(searchable);
    EXPECT_EQ(searchable->searchText(), u"new note"_s);
    EXPECT_EQ(static_cast<Note *>(fetched->first())->awakenings, 0);
}

TEST(ObjectContext, ANewObjectHoldsTheValuesSetInAnyOrderAndTheDefaultsForTheRest)
{
    // A new object keeps only what is set, in a block that grows as values join it out of
    // order; the rest reads as the defaults, which the row gets too.
    ModelBuilder builder(u"Many"_s, u"1"_s);
    auto &many = builder.entity(u"Many"_s);
    constexpr int count = 60;
    for (int i = 0; i < count; ++i)
        many.attribute(u"a%1"_s.arg(i), AttributeType::Int64,
                       i % 4 == 0 ? QVariant(-i) : QVariant());
    auto store = *PersistentStore::openInMemory(*builder.build());
    auto writer = *ObjectContext::create(store);
    ManagedObject *object = writer->insertObject(u"Many"_s);
    // What attribute i must read: its number if it was set; if not, its default, or nothing when
    // it has none. So a4 is 4, a12 is -12 and a3 is invalid.
    const auto expected = [](int i) {
        return i % 3 == 0 ? (i % 4 == 0 ? QVariant(qint64(-i)) : QVariant()) : QVariant(qint64(i));
    };
    // Every third stays unset; the others are set in a scrambled order.
    for (int step = 0; step < count; ++step) {
        // 7 and 60 have no common factor, so the steps 0, 7, 14 and on reach every number from 0
        // to 59 exactly once.
        const int i = step * 7 % count;
        if (i % 3 != 0) {
            ASSERT_TRUE(object->setValue(u"a%1"_s.arg(i), i));
        }
    }
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(object->value(u"a%1"_s.arg(i)), expected(i)) << i;
    ASSERT_TRUE(writer->save());

    auto reader = *ObjectContext::create(store);
    ManagedObject *read = *reader->existingObject(object->objectId());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(read->value(u"a%1"_s.arg(i)), expected(i)) << i;
    // Saved, it changes as any object does, and another context's change reaches it.
    read->setValue(u"a3"_s, 33);
    ASSERT_TRUE(reader->save());
    // Lets the reader's save reach the writer's object. Only a3 may change; a set value and two
    // defaults are checked beside it.
    QCoreApplication::processEvents();
    EXPECT_EQ(object->value(u"a3"_s).toLongLong(), 33);
    EXPECT_EQ(object->value(u"a4"_s).toLongLong(), 4);
    EXPECT_EQ(object->value(u"a0"_s).toLongLong(), 0);
    EXPECT_EQ(object->value(u"a12"_s).toLongLong(), -12);
}

TEST(ObjectContext, ReadsEveryValueOfAnEntityOfManyAttributesAndRelationships)
{
    // More attributes than one word of null marks holds, with relationships between them.
    ModelBuilder builder(u"Wide"_s, u"1"_s);
    auto &wide = builder.entity(u"Wide"_s);
    constexpr int count = 150;
    for (int i = 0; i < count; ++i) {
        // Odd numbers are texts and even ones integers, so a column read under a neighbour's
        // number shows by its type. Links are declared among the attributes at 0, 50 and 100.
        wide.attribute(u"a%1"_s.arg(i), i % 2 ? AttributeType::String : AttributeType::Int64);
        if (i % 50 == 0)
            wide.toOne(u"next%1"_s.arg(i), u"Wide"_s);
    }
    auto store = *PersistentStore::openInMemory(*builder.build());
    auto writer = *ObjectContext::create(store);
    ManagedObject *first = writer->insertObject(u"Wide"_s);
    ManagedObject *second = writer->insertObject(u"Wide"_s);
    // Every third value stays unset.
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 0)
            continue;
        first->setValue(u"a%1"_s.arg(i), i % 2 ? QVariant(u"text %1"_s.arg(i)) : QVariant(i));
    }
    first->setObject(u"next100"_s, second);
    ASSERT_TRUE(writer->save());

    auto reader = *ObjectContext::create(store);
    ManagedObject *read = *reader->existingObject(first->objectId());
    for (int i = 0; i < count; ++i) {
        const QVariant value = read->value(u"a%1"_s.arg(i));
        if (i % 3 == 0)
            EXPECT_FALSE(value.isValid()) << i;
        else if (i % 2)
            EXPECT_EQ(value.toString(), u"text %1"_s.arg(i)) << i;
        else
            EXPECT_EQ(value.toLongLong(), i) << i;
    }
    EXPECT_EQ(read->object(u"next100"_s)->objectId(), second->objectId());
    EXPECT_EQ(read->object(u"next0"_s), nullptr);

    // Values changed beyond the first 64 attributes and before them are kept and saved.
    read->setValue(u"a101"_s, u"changed"_s);
    // One change lies beyond the first 64 and one before; a97 is left alone, to show that marking
    // a101 as changed doesn't touch its neighbours.
    read->setValue(u"a2"_s, 7);
    EXPECT_EQ(read->value(u"a101"_s).toString(), u"changed"_s);
    EXPECT_EQ(read->value(u"a97"_s).toString(), u"text 97"_s);
    ASSERT_TRUE(reader->save());
    auto later = *ObjectContext::create(store);
    ManagedObject *saved = *later->existingObject(first->objectId());
    EXPECT_EQ(saved->value(u"a101"_s).toString(), u"changed"_s);
    EXPECT_EQ(saved->value(u"a2"_s).toLongLong(), 7);
    EXPECT_EQ(saved->value(u"a97"_s).toString(), u"text 97"_s);
}

} // namespace
} // namespace tarnwick::platform
