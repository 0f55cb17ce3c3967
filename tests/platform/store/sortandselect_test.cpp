/*
 * Checks that the store gives the same order and the same selection whether SQL or the objects in
 * memory do the work. A fixture writes a table of awkward rows through one context, rewrites some
 * amounts straight in the database and leaves the tests a second context to read with. The sorting
 * test measures against a stable sort by pairwise comparison, the selecting test against the
 * predicate evaluated on each object. Results are compared as lists of pointers, so the reader
 * must give the same object for the same row in each fetch. A last test evaluates shared
 * predicates on unsaved objects of several entities.
 */
#include "storetestmodel.h"

#include <platform/decimal.h>
#include <platform/store/objectcontext.h>

#include <QDateTime>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

using test::StoreFixture;

// The fields are variants so that a row can leave a value missing: an empty QVariant is passed on
// to setValue as it is.
struct Row {
    QVariant title;
    QVariant amount;
    QVariant date;
    QVariant count;
    QVariant ratio;
    bool active = true;
};

// The value is coefficient times ten to the exponent, so (150, -2) and (15, -1) are both 1.5:
// equal keys with different scales.
QVariant decimal(std::int64_t coefficient, int exponent)
{
    return QVariant::fromValue(Decimal::fromParts(coefficient, exponent));
}

// Fixed to UTC so that the dates do not depend on the time zone of the machine; -86400000 is
// exactly one day before the start of 1970.
QVariant date(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// Values whose orders in SQL and in memory could part: case, accents composed and not, empty
// and missing texts, characters above the surrogates, decimals of different scales and signs,
// dates before 1970, equal keys.
const QList<Row> rows = {
    {u"apple"_s, decimal(150, -2), date(0), 5, 1.5, true},
    {u"Apple"_s, decimal(15, -1), date(-86400000), -5, -0.0, false},
    {u""_s, decimal(-15, -1), date(1700000000000), {}, 0.0, true},
    {{}, decimal(-150, -2), {}, qint64(std::numeric_limits<qint64>::min()), {}, false},
    {u"\u00e4pfel"_s, decimal(0, 0), date(0), qint64(std::numeric_limits<qint64>::max()), 2.0,
     true},
    {u"a\u0308pfel"_s, decimal(1, -30), date(1), 0, -1e300, true},
    {u"\U0001F600"_s, decimal(1, 20), date(1700000000000), 7, 1e-300, false},
    {u"\uFF21"_s, decimal(999, -3), date(-1), 7, 1.5, true},
    {u"\uE000"_s, {}, date(0), 7, 3.0, true},
    {u"Zebra"_s, decimal(-1, 20), date(5), 3, -2.0, false},
    {u"apple"_s, decimal(-1, -30), date(5), 3, 1.5, true},
    {u"ap ple"_s, decimal(10, 0), {}, -1, {}, true},
    {u"\u00c9clair"_s, decimal(1, 1), date(2), 2, 0.5, false},
    {u"e\u0301clair"_s, decimal(1234567890123456789LL, -18), date(2), 2, 0.5, true},
};

class SortAndSelect : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The index decides the entity, the bcNo and the kind of the setting's value, so moving a
        // row in the table changes what it tests.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row &row = rows.at(i);
            // Indexes 2, 5, 8 and 11 become templates and the others payments, so a fetch of
            // BasePayment has to bring objects of different entities into one order.
            ManagedObject *payment =
                fixture.context->insertObject(i % 3 == 2 ? u"Template"_s : u"Payment"_s);
            // The index is kept as bcNo because the SQL below finds its rows by it.
            payment->setValue(u"bcNo"_s, int(i));
            payment->setValue(u"title"_s, row.title);
            payment->setValue(u"amount"_s, row.amount);
            payment->setValue(u"executionDate"_s, row.date);
            payment->setValue(u"count64"_s, row.count);
            payment->setValue(u"ratio"_s, row.ratio);
            payment->setValue(u"isActive"_s, row.active);
            // The address repeats the title, so that sorting by creditorAddress.name meets the
            // same difficult texts through a relationship.
            ManagedObject *address = fixture.context->insertObject(u"Address"_s);
            address->setValue(u"name"_s, row.title);
            payment->setObject(u"creditorAddress"_s, address);
            // Values of mixed kinds, which only compare through the general rules.
            ManagedObject *setting = fixture.context->insertObject(u"Setting"_s);
            setting->setValue(u"name"_s, row.title);
            // The kinds take turns: index 4 stores the largest 64-bit integer, 5 the double
            // -1e300, 6 the decimal 1E+20 and 7 a text.
            setting->setValue(u"value"_s, i % 4 == 0   ? row.count
                                          : i % 4 == 1 ? row.ratio
                                          : i % 4 == 2 ? row.amount
                                                       : row.title);
        }
        // The rows must be in the file before the separate connection below can update them.
        ASSERT_TRUE(fixture.context->save().has_value());
        // Decimals as another writer may have left them: other spellings and no number at all.
        sqlite3 *database = nullptr;
        ASSERT_EQ(sqlite3_open(fixture.path().toUtf8().constData(), &database), SQLITE_OK);
        const char *foreign[] = {"1e3", "00.50", "abc", "+2", "1.", "-0.000", ".5", "1E-31"};
        // The first seven texts go to the even bcNo 0 to 12 and the eighth to 13, so "abc" lands
        // on 4 and "1E-31" on 13. The odd rows from 1 to 11 keep the decimals written through the
        // context, and both kinds of spelling meet in one column.
        for (int i = 0; i < int(std::size(foreign)); ++i) {
            const QByteArray sql = QByteArray("UPDATE BasePayment SET amount = '") + foreign[i] +
                                   "' WHERE bcNo = " + QByteArray::number(i < 7 ? i * 2 : 13);
            ASSERT_EQ(sqlite3_exec(database, sql.constData(), nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        sqlite3_close(database);
        // The tests read through a new context because the objects of the first one still hold the
        // amounts set above, not the texts written behind its back.
        reader = fixture.newContext();
    }

    // Gives readable text for a failed comparison, where the pointers would say nothing; the
    // number before the colon leads back to the index in the table.
    static QStringList names(const QList<ManagedObject *> &objects)
    {
        QStringList result;
        for (const ManagedObject *object : objects) {
            result.append(object->value(u"bcNo"_s).toString() + u':' +
                          object->value(u"name"_s).toString());
        }
        return result;
    }

    // Declared before the reader, so that the reader is destroyed first and the fixture it came
    // from outlives it.
    StoreFixture fixture;
    std::unique_ptr<ObjectContext> reader;
};

// Sorting compares keys typed where a column allows; the order must be the one that comparing
// the keys pair by pair gives.
TEST_F(SortAndSelect, SortingOrdersAsComparingPairwise)
{
    using C = SortDescriptor::Comparison;
    // Besides plain columns the cases take a path through a relationship, the computed
    // displayTitle and a localized comparison. The later descriptors of a case decide only between
    // objects whose earlier keys are equal, as isActive leaves many of them.
    const QList<std::pair<QString, QList<SortDescriptor>>> cases = {
        {u"BasePayment"_s, {{u"title"_s, true, C::CodePoint}}},
        {u"BasePayment"_s, {{u"title"_s, false, C::CodePoint}}},
        {u"BasePayment"_s, {{u"amount"_s, true, C::CodePoint}}},
        {u"BasePayment"_s, {{u"amount"_s, false, C::CodePoint}}},
        {u"BasePayment"_s, {{u"executionDate"_s, false, C::CodePoint}}},
        {u"BasePayment"_s, {{u"count64"_s, true, C::CodePoint}}},
        {u"BasePayment"_s, {{u"ratio"_s, false, C::CodePoint}}},
        {u"Payment"_s, {{u"isActive"_s, true, C::CodePoint}, {u"amount"_s, false, C::CodePoint}}},
        {u"BasePayment"_s,
         {{u"executionDate"_s, false, C::CodePoint},
          {u"amount"_s, true, C::CodePoint},
          {u"title"_s, true, C::CodePoint}}},
        {u"BasePayment"_s,
         {{u"isActive"_s, true, C::CodePoint}, {u"title"_s, true, C::LocalizedCaseInsensitive}}},
        {u"BasePayment"_s, {{u"creditorAddress.name"_s, false, C::CodePoint}}},
        {u"BasePayment"_s, {{u"displayTitle"_s, true, C::CodePoint}}},
        {u"Setting"_s, {{u"value"_s, true, C::CodePoint}, {u"name"_s, false, C::CodePoint}}},
    };
    for (const auto &[entity, descriptors] : cases) {
        SCOPED_TRACE(entity.toStdString() + " " + descriptors.first().keyPath.toStdString());
        const QList<ManagedObject *> unsorted = *reader->fetch({entity, {}, {}, 0, true});
        const ObjectSorter sorter(descriptors);
        QList<ManagedObject *> expected = unsorted;
        // The sort has to be stable because keys repeat: the title "apple" stands at bcNo 0 and
        // 10, and those two must stay in the order of the unsorted fetch. The sorts checked below
        // are held to the same rule for ties.
        std::stable_sort(expected.begin(), expected.end(),
                         [&sorter](const ManagedObject *a, const ManagedObject *b) {
                             return sorter.compare(a, b) < 0;
                         });
        // An object's keys read ahead compare as the object does, and are its values.
        for (qsizetype i = 0; i < unsorted.size(); ++i) {
            // The keys come in the order of the descriptors, and the index given to compareValues
            // tells it which descriptor's comparison applies.
            const QList<QVariant> keys = sorter.keysOf(*unsorted.at(i));
            for (qsizetype key = 0; key < descriptors.size(); ++key)
                EXPECT_EQ(sorter.compareValues(keys.at(key),
                                               unsorted.at(i)->value(descriptors.at(key).keyPath),
                                               key),
                          0);
            if (i > 0) {
                // The results themselves must be equal, not just their signs, so both ways have to
                // return the same number for a pair.
                EXPECT_EQ(sorter.compareKeys(keys, *unsorted.at(i - 1)),
                          sorter.compare(unsorted.at(i), unsorted.at(i - 1)));
            }
        }
        QList<ManagedObject *> sorted = unsorted;
        // Sorts a copy in place; the unsorted list is still needed as input for the stepwise
        // sorts.
        sorter.sort(sorted);
        EXPECT_EQ(sorted, expected) << names(sorted).join(u' ').toStdString();
        // Sorted a little at a time, between the turns of the event loop, the order is the same
        // (where keys of different kinds compare as equal, no order is the one).
        const bool mixedKinds = entity == u"Setting";
        // The budgets run from the smallest to one far above the number of rows, so the sort is
        // interrupted at many different points or hardly at all.
        for (const std::size_t work : {std::size_t(1), std::size_t(7), std::size_t(1000)}) {
            if (mixedKinds)
                break;
            SortInSteps steps(sorter, unsorted);
            int taken = 0;
            // A step returns true once the sort is finished, so taken counts the calls that left
            // work over.
            while (!steps.step(work))
                ++taken;
            EXPECT_EQ(steps.take(), expected) << "work " << work;
            if (work == 1) {
                // With a budget of one there must be more unfinished steps than objects; a sort
                // that did everything in its first step would pass the order check but fail here.
                EXPECT_GT(taken, unsorted.size());
            }
        }
        // The fetch that sorts by itself must also leave equal keys in the order the unsorted
        // fetch gave them.
        EXPECT_EQ(*reader->fetch({entity, {}, descriptors, 0, true}), expected);
    }
}

// The text and decimal operators run in SQL on the stored UTF-8 texts; what they select must be
// what evaluating the predicate on the objects selects.
TEST_F(SortAndSelect, SqlSelectsAsMemoryOnStoredTexts)
{
    const QStringList textOperators = {u"=="_s, u"!="_s, u"contains"_s, u"beginswith"_s,
                                       u"endswith"_s};
    // The needles include the empty text, one with a space inside, and pairs that differ only in
    // case, such as "p" and "P".
    const QStringList needles = {u"apple"_s, u"APPLE"_s, u"p"_s, u"P"_s, u""_s,
                                 u"ä"_s,     u"a"_s,     u"E"_s, u"É"_s, u"ap ple"_s};
    QList<std::pair<QString, QVariant>> formats;
    for (const QString &operation : textOperators) {
        for (const QString &options : {u""_s, u"[c]"_s, u"[d]"_s, u"[cd]"_s}) {
            for (const QString &needle : needles) {
                formats.append({u"title "_s + operation + options + u" %@"_s, needle});
                // The operands are swapped as well because most of these operators are not
                // symmetric: with "p", the first form asks whether the title contains p, this one
                // whether p contains the title.
                formats.append({u"%@ "_s + operation + options + u" title"_s, needle});
            }
        }
    }
    for (const QString &operation : {u"<"_s, u"<="_s, u">"_s, u">="_s}) {
        // Several bounds equal a stored amount in another spelling: 1000 meets "1e3", 0.5 meets
        // "00.50" and ".5", and -1.5 meets the row made from (-150, -2). There "<" and "<=" may
        // part, and SQL and memory must part alike.
        for (const QString &number :
             {u"0"_s, u"0.5"_s, u"-1.5"_s, u"1000"_s, u"2"_s, u"1E+20"_s, u"-0.0000001"_s}) {
            formats.append({u"amount "_s + operation + u" %@"_s,
                            QVariant::fromValue(*Decimal::fromString(number))});
        }
    }
    // Fetched once without a predicate; its order is also the order expected of each filtered
    // fetch below.
    const QList<ManagedObject *> all = *reader->fetch({u"BasePayment"_s, {}, {}, 0, true});
    for (const auto &[format, argument] : formats) {
        SCOPED_TRACE((format + u' ' + argument.toString()).toStdString());
        const auto parsed = Predicate::parse(format, {argument});
        ASSERT_TRUE(parsed.has_value());
        const Predicate &predicate = *parsed;
        QList<ManagedObject *> inMemory;
        for (ManagedObject *object : all) {
            if (predicate.evaluate(object))
                inMemory.append(object);
        }
        const auto fetched = reader->fetch({u"BasePayment"_s, predicate, {}, 0, true});
        ASSERT_TRUE(fetched.has_value());
        EXPECT_EQ(*fetched, inMemory);
        // Read a few rows at a time, each step going on after the last row it read.
        QList<ManagedObject *> stepped;
        // Empty for the first step, which starts at the beginning; afterwards it holds the key the
        // next step continues from.
        std::optional<qint64> after;
        for (bool atEnd = false; !atEnd;) {
            const auto step =
                reader->fetchStored({u"BasePayment"_s, predicate, {}, 0, true}, after, 3);
            ASSERT_TRUE(step.has_value());
            // The key must grow from step to step, or rows would be read again. The first step has
            // nothing to compare with, and the last is exempt.
            EXPECT_TRUE(step->atEnd || !after || step->lastKey > *after);
            stepped += step->objects;
            after = step->lastKey;
            // Only atEnd stops the loop, not an empty list, since a step may find no matching row
            // while more rows follow.
            atEnd = step->atEnd;
        }
        // In the order of their keys.
        QList<ManagedObject *> byKey = inMemory;
        std::sort(byKey.begin(), byKey.end(), [](const ManagedObject *a, const ManagedObject *b) {
            return a->objectId().primaryKey < b->objectId().primaryKey;
        });
        EXPECT_EQ(stepped, byKey);
    }
}

// A predicate remembers the properties its key paths named on the first objects it met; objects
// of other entities, where a key names another property or a computed key, read by name still.
TEST(PredicateKeyPaths, OnePredicateServesObjectsOfEveryEntity)
{
    StoreFixture fixture;
    ObjectContext &context = *fixture.context;
    ManagedObject *payment = context.insertObject(u"Payment"_s);
    payment->setValue(u"title"_s, u"Rent"_s);
    ManagedObject *templ = context.insertObject(u"Template"_s);
    templ->setValue(u"title"_s, u"Rent"_s);
    templ->setValue(u"name"_s, u"Monthly"_s);
    ManagedObject *address = context.insertObject(u"Address"_s);
    address->setValue(u"name"_s, u"Monthly"_s);
    payment->setObject(u"creditorAddress"_s, address);
    ManagedObject *folder = context.insertObject(u"Folder"_s);
    folder->setValue(u"name"_s, u"Monthly"_s);

    const Predicate byName = Predicate::format(u"name == %@"_s, u"Monthly"_s);
    const Predicate computed = Predicate::format(u"displayTitle == %@"_s, u"<Rent>"_s);
    const Predicate through = Predicate::format(u"creditorAddress.name == %@"_s, u"Monthly"_s);
    // In the second round each predicate has already met all the entities it is asked about, so
    // what it remembered from one must not spoil its answer for another.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(byName.evaluate(payment));
        EXPECT_TRUE(byName.evaluate(templ));
        EXPECT_TRUE(byName.evaluate(address));
        EXPECT_TRUE(byName.evaluate(folder));
        EXPECT_TRUE(computed.evaluate(templ));
        EXPECT_TRUE(computed.evaluate(payment));
        // The template was given no address, so the path ends at a missing object and the
        // comparison is false rather than an error.
        EXPECT_FALSE(through.evaluate(templ));
        EXPECT_TRUE(through.evaluate(payment));
        // The first round writes the same name again, so the second expects the same answers. The
        // second round writes "Weekly", and the check after the loop shows that the value is read
        // anew although the property is remembered.
        address->setValue(u"name"_s, round == 0 ? u"Monthly"_s : u"Weekly"_s);
    }
    EXPECT_FALSE(through.evaluate(payment));
    // A copy with another path reads that path.
    PredicateExpression copy = byName.node().left;
    // The copied expression has already been used for name. If it kept that property, the template
    // would compare "Monthly" with "Rent" and fail below.
    copy.path = {u"title"_s};
    const Predicate byTitle = Predicate::comparison(copy, Predicate::Operator::Equal,
                                                    PredicateExpression::value(u"Rent"_s));
    EXPECT_TRUE(byTitle.evaluate(templ));
    EXPECT_TRUE(byTitle.evaluate(payment));
}

} // namespace
} // namespace tarnwick::platform
