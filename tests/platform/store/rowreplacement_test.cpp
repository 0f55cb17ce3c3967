/*
 * Checks replacing all rows of one table in bulk, without making an object for each row. The order
 * is begin with an entity and its keys, set values by their position in those keys, insertRow once
 * for each row, then commit; letting go of the replacement without a commit keeps the old rows.
 * The tests compare the table with what objects would have stored, by reading the file through a
 * connection of its own or through another context. They also cover the notice to contexts, the
 * handing out of primary keys and the cases that are refused.
 */
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/rowreplacement.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

// Built once and shared by the tests. Record has no relationship and no entity points at it, which
// is what lets its rows be replaced; Owner and Target are there to be refused. Only number and
// flag have defaults, so a row that sets nothing stores 7, true and missing values.
std::shared_ptr<const ManagedObjectModel> model()
{
    static const auto built = [] {
        ModelBuilder builder(u"Rows"_s, u"1"_s);
        builder.entity(u"Record"_s)
            .attribute(u"text"_s, AttributeType::String)
            .attribute(u"number"_s, AttributeType::Int32, 7)
            .attribute(u"small"_s, AttributeType::Int16)
            .attribute(u"flag"_s, AttributeType::Boolean, true)
            .attribute(u"amount"_s, AttributeType::Decimal)
            .attribute(u"day"_s, AttributeType::Date)
            .attribute(u"extra"_s, AttributeType::Variant);
        builder.entity(u"Target"_s).attribute(u"name"_s, AttributeType::String);
        builder.entity(u"Owner"_s)
            .attribute(u"name"_s, AttributeType::String)
            .toOne(u"target"_s, u"Target"_s);
        return *builder.build();
    }();
    return built;
}

// The setters address a key by its position here: 0 is text, 2 the 16-bit number, 6 the variant.
// Reordering the list changes what the numbers in the tests mean.
const QStringList keys = {u"text"_s,   u"number"_s, u"small"_s, u"flag"_s,
                          u"amount"_s, u"day"_s,    u"extra"_s};

/// The rows of a table as SQLite holds them, one text per row, in key order.
QStringList dump(const QString &path, const QString &table)
{
    // A separate read-only connection sees only what has been committed, so the tests can tell a
    // pending replacement from a finished one.
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(database,
                       (u"SELECT * FROM "_s + table + u" ORDER BY Z_PK"_s).toUtf8().constData(), -1,
                       &statement, nullptr);
    QStringList rows;
    // If the statement could not be prepared it is null and the result is an empty list, so
    // callers check the size before they index.
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        QStringList values;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            // The type is read before the text, because asking for the text can convert the value
            // and leave its type undefined. It goes in front of the value, so the integer 1 gives
            // 1:1 and the text 1 gives 3:1, and a wrong storage class shows up as a difference.
            const int type = sqlite3_column_type(statement, column);
            values.append(type == SQLITE_NULL
                              ? u"NULL"_s
                              : QString::number(type) + u':' +
                                    QString::fromUtf8(reinterpret_cast<const char *>(
                                        sqlite3_column_text(statement, column))));
        }
        rows.append(values.join(u'|'));
    }
    // The statement must be finalized before the connection is closed, or SQLite refuses to close
    // it.
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return rows;
}

struct Rows : ::testing::Test {
    void SetUp() override
    {
        store = *PersistentStore::open(folder.filePath(u"Rows.sqlite"_s), model());
        context = *ObjectContext::create(store);
    }
    QString path() const { return folder.filePath(u"Rows.sqlite"_s); }

    // Declared first and so destroyed last: the context and the store are gone before the
    // directory with their file is removed.
    QTemporaryDir folder;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> context;
};

TEST_F(Rows, AreStoredExactlyAsObjectsWithTheSameValuesAre)
{
    const QDateTime day = QDateTime::fromMSecsSinceEpoch(1700000000123LL, Qt::UTC);
    const auto amount = QVariant::fromValue(*Decimal::fromString(u"12.50"_s));
    // Objects first, through the keys' setters: the rows to match.
    for (int i = 0; i < 3; ++i) {
        ManagedObject *record = context->insertObject(u"Record"_s);
        if (i == 0)
            continue; // defaults only
        record->setValue(u"text"_s, u"Zoë %1"_s.arg(i));
        record->setValue(u"number"_s, i * 1000);
        record->setValue(u"small"_s, i);
        record->setValue(u"flag"_s, false);
        record->setValue(u"amount"_s, amount);
        record->setValue(u"day"_s, day);
        // The variant holds a boolean in one row and a number in the other, so both paths have to
        // store the kind of value and not only its digits.
        record->setValue(u"extra"_s, i == 1 ? QVariant(true) : QVariant(42));
    }
    ASSERT_TRUE(context->save().has_value());
    const QStringList asObjects = dump(path(), u"Record"_s);
    ASSERT_EQ(asObjects.size(), 3);

    auto rows = RowReplacement::begin(*context, u"Record"_s, keys);
    ASSERT_TRUE(rows.has_value()) << rows.error().detail.toStdString();
    RowReplacement &row = **rows;
    for (int i = 0; i < 3; ++i) {
        // The first row sets nothing, as the first object did, and must get the same defaults.
        if (i > 0) {
            EXPECT_TRUE(row.setText(0, u"Zoë %1"_s.arg(i)));
            EXPECT_TRUE(row.setInt(1, i * 1000));
            EXPECT_TRUE(row.setInt(2, i));
            EXPECT_TRUE(row.setValue(3, false));
            EXPECT_TRUE(row.setValue(4, amount));
            EXPECT_TRUE(row.setValue(5, day));
            EXPECT_TRUE(row.setValue(6, i == 1 ? QVariant(true) : QVariant(42)));
        }
        ASSERT_TRUE(row.insertRow().has_value());
    }
    ASSERT_TRUE(row.commit().has_value());
    // The keys go on where the replaced rows' keys ended; the values are the same.
    const QStringList asRows = dump(path(), u"Record"_s);
    ASSERT_EQ(asRows.size(), 3);
    // Drops the first column, the primary key, which has to differ; all others must match in type
    // and text.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(asRows[i].section(u'|', 1), asObjects[i].section(u'|', 1)) << i;
    // The three objects had keys 1 to 3, so the first new row gets 4, here behind SQLite's type
    // number for integers.
    EXPECT_EQ(asRows[0].section(u'|', 0, 0), u"1:4"_s);
}

TEST_F(Rows, ValuesTheAttributeDoesNotTakeAreRefusedAndLeaveTheDefault)
{
    auto rows = RowReplacement::begin(*context, u"Record"_s, keys);
    ASSERT_TRUE(rows.has_value());
    RowReplacement &row = **rows;
    // Refusal is reported by the setter's result alone. The row stays usable, and inserting it
    // below succeeds.
    EXPECT_FALSE(row.setInt(2, 40000)); // beyond a 16-bit number
    EXPECT_FALSE(row.setText(1, u"seven"_s));
    EXPECT_FALSE(row.setValue(5, u"today"_s));
    ASSERT_TRUE(row.insertRow().has_value());
    ASSERT_TRUE(row.commit().has_value());
    const auto stored = *context->fetch({u"Record"_s, {}, {}, 0, true});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->value(u"number"_s).toInt(), 7);
    // Has no default, so the refused 40000 leaves it missing, neither cut down to 16 bits nor
    // zero.
    EXPECT_FALSE(stored[0]->value(u"small"_s).isValid());
    EXPECT_EQ(stored[0]->value(u"flag"_s), QVariant(true));
}

TEST_F(Rows, TextsOfEveryWidthReadBackAsWritten)
{
    // Texts are encoded to UTF-8 by hand on their way in: one, two and three bytes a character,
    // a pair of surrogates (sent as UTF-16), the empty text, and ASCII runs (taken four
    // characters at a time) before and after the others. Each goes in twice: as a
    // string, and as UTF-8 bytes the caller has already made (the empty one without any data).
    const QStringList texts = {u""_s,
                               u"plain ASCII"_s,
                               u"Zoë Müller"_s,
                               u"€ 12 → ₣"_s,
                               u"clef \U0001D11E end"_s,
                               u"ü€\U0001F600a"_s,
                               u"Bahnhofstrasse 5, Zürich"_s};
    auto rows = *RowReplacement::begin(*context, u"Record"_s, {u"text"_s});
    for (const QString &text : texts) {
        ASSERT_TRUE(rows->setText(0, text));
        ASSERT_TRUE(rows->insertRow().has_value());
        // Lives until the end of the loop body, past insertRow, since the view handed over does
        // not own its bytes.
        const QByteArray utf8 = text.toUtf8();
        ASSERT_TRUE(rows->setUtf8Text(0, text.isEmpty() ? QByteArrayView() : QByteArrayView(utf8)));
        ASSERT_TRUE(rows->insertRow().has_value());
    }
    ASSERT_TRUE(rows->commit().has_value());
    // A second context has no objects of these rows yet and so reads what was stored.
    auto other = *ObjectContext::create(store);
    const auto records = *other->fetch({u"Record"_s, {}, {}, 0, true});
    QStringList read;
    for (ManagedObject *record : records) {
        const QVariant value = record->value(u"text"_s);
        // The empty text must come back as an empty text and not as a missing value, also when it
        // was given as a view without data.
        EXPECT_TRUE(value.isValid() && !value.isNull());
        read.append(value.toString());
    }
    // Each text was written twice, and both lists are sorted because the fetch asks for no order.
    QStringList written = texts + texts;
    written.sort();
    read.sort();
    EXPECT_EQ(read, written);
}

TEST_F(Rows, ReplaceTheOldRowsAndEveryContextHearsOfIt)
{
    context->insertObject(u"Record"_s)->setValue(u"text"_s, u"old"_s);
    context->insertObject(u"Target"_s)->setValue(u"name"_s, u"stays"_s);
    ASSERT_TRUE(context->save().has_value());
    auto other = *ObjectContext::create(store);
    // The other context must hold the old object before the replacement, so that there is
    // something to mark as deleted.
    ManagedObject *old = (*other->fetch({u"Record"_s, {}, {}, 0, true})).front();
    // The listeners are attached before the replacement begins, or its signals would go unnoticed.
    QSignalSpy saved(context.get(), &ObjectContext::didSave);
    QList<ObjectsChange> heard;
    QObject::connect(other.get(), &ObjectContext::objectsDidChange, other.get(),
                     [&heard](const ObjectsChange &change) { heard.append(change); });

    auto rows = *RowReplacement::begin(*context, u"Record"_s, {u"text"_s});
    for (const QString &text : {u"new 1"_s, u"new 2"_s}) {
        rows->setText(0, text);
        ASSERT_TRUE(rows->insertRow().has_value());
    }
    ASSERT_TRUE(rows->commit().has_value());

    // One commit gives one signal, however many rows were written.
    ASSERT_EQ(saved.size(), 1);
    const auto changes = saved.front().front().value<SavedChanges>();
    EXPECT_EQ(changes.inserted.size(), 2);
    EXPECT_EQ(changes.deleted.size(), 1);
    // Another context on the same thread hears of it at once: its old object is gone, the new
    // rows come as inserted objects in the order they were written.
    EXPECT_TRUE(old->isDeleted());
    // The object is marked at once, but the change is announced only when pending changes are
    // processed; this call makes that happen without an event loop.
    other->processPendingChanges();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].deleted, QList<ManagedObject *>{old});
    ASSERT_EQ(heard[0].inserted.size(), 2);
    EXPECT_EQ(heard[0].inserted[0]->value(u"text"_s), u"new 1"_s);
    EXPECT_EQ(heard[0].inserted[1]->value(u"text"_s), u"new 2"_s);
    const auto records = *other->fetch({u"Record"_s, {}, {{u"text"_s, true, {}}}, 0, true});
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0]->value(u"text"_s), u"new 1"_s);
    // The row of the other table is still there: only the named entity is replaced.
    EXPECT_EQ(dump(path(), u"Target"_s).size(), 1);
}

TEST_F(Rows, TakeTheirKeysInBlocksAndLeaveNoneUnusedNorTwice)
{
    // Rows take their keys a block at a time; the keys they did not need are the next ones
    // again, unless another context took keys meanwhile, which then stay its own.
    auto rows = *RowReplacement::begin(*context, u"Record"_s, {u"text"_s});
    for (int row = 0; row < 100; ++row) {
        rows->setText(0, QString::number(row));
        ASSERT_TRUE(rows->insertRow().has_value());
    }
    ASSERT_TRUE(rows->commit().has_value());
    // The replacement is let go before the context takes its next key, which is then 101 after the
    // rows 1 to 100.
    rows.reset();
    EXPECT_EQ(context->insertObject(u"Record"_s)->objectId().primaryKey, 101);
    // Saved because begin refuses a table with unsaved objects in the same context.
    ASSERT_TRUE(context->save().has_value());

    auto other = *ObjectContext::create(store);
    rows = *RowReplacement::begin(*context, u"Record"_s, {u"text"_s});
    ASSERT_TRUE(rows->insertRow().has_value());
    // Takes a key between two rows of the replacement, while it may still hold part of a block.
    const qint64 meanwhile = other->insertObject(u"Record"_s)->objectId().primaryKey;
    ASSERT_TRUE(rows->insertRow().has_value());
    ASSERT_TRUE(rows->commit().has_value());
    rows.reset();
    QList<qint64> written;
    // The first column reads like 1:102, so the key is what follows the colon.
    for (const QString &row : dump(path(), u"Record"_s))
        written.append(row.section(u'|', 0, 0).section(u':', 1).toLongLong());
    EXPECT_EQ(written.size(), 2);
    EXPECT_FALSE(written.contains(meanwhile));
    // A key handed out after the replacement must be neither one it wrote nor, in the other
    // context, the one taken meanwhile.
    EXPECT_FALSE(written.contains(context->insertObject(u"Record"_s)->objectId().primaryKey));
    EXPECT_NE(other->insertObject(u"Record"_s)->objectId().primaryKey, meanwhile);
}

TEST_F(Rows, WithoutACommitOrWithAFailedOneTheOldRowsStay)
{
    context->insertObject(u"Record"_s)->setValue(u"text"_s, u"old"_s);
    ASSERT_TRUE(context->save().has_value());
    const QStringList before = dump(path(), u"Record"_s);
    {
        auto rows = *RowReplacement::begin(*context, u"Record"_s, {u"text"_s});
        ASSERT_TRUE(rows->insertRow().has_value());
    }
    EXPECT_EQ(dump(path(), u"Record"_s), before);

    auto rows = *RowReplacement::begin(*context, u"Record"_s, {u"text"_s});
    ASSERT_TRUE(rows->insertRow().has_value());
    // Makes the store fail the next commit, after the old rows have been replaced within the
    // transaction, so this checks that they come back.
    store->failNextCommit(13);
    EXPECT_FALSE(rows->commit().has_value());
    rows.reset();
    EXPECT_EQ(dump(path(), u"Record"_s), before);
    // The connection is free again for the context's own saves.
    context->insertObject(u"Record"_s);
    EXPECT_TRUE(context->save().has_value());
}

TEST_F(Rows, AreRefusedWhereDeletingInSqlWouldLoseSomething)
{
    struct Case {
        const char *what;
        QString entity;
        QStringList keys;
        StoreError::Code code;
    };
    // The second case is refused although Target has no relationship of its own: Owner points at
    // it, and deleting its rows directly would leave those references behind. Its empty list of
    // keys leaves the entity as the only reason. The last case names a valid entity, so there the
    // key alone is at fault.
    const Case cases[] = {
        {"an entity with a relationship", u"Owner"_s, {u"name"_s}, StoreError::Code::UnknownEntity},
        {"an entity a relationship points at", u"Target"_s, {}, StoreError::Code::UnknownEntity},
        {"an unknown entity", u"Nothing"_s, {}, StoreError::Code::UnknownEntity},
        {"an unknown key", u"Record"_s, {u"colour"_s}, StoreError::Code::UnknownKey},
    };
    for (const Case &c : cases) {
        const auto rows = RowReplacement::begin(*context, c.entity, c.keys);
        ASSERT_FALSE(rows.has_value()) << c.what;
        EXPECT_EQ(rows.error().code, c.code) << c.what;
    }
    // Unsaved objects of the table would be lost or written twice.
    context->insertObject(u"Record"_s);
    EXPECT_FALSE(RowReplacement::begin(*context, u"Record"_s, keys).has_value());
}

} // namespace
} // namespace tarnwick::platform
