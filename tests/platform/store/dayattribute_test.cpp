/*
 * Checks that a day attribute keeps its calendar day when a store is written in one time zone and
 * opened in others. Entries are saved under Zurich time, their raw columns are read with SQLite
 * directly, and the same file is then opened under two distant zones. There the days are compared
 * again, and one condition on the day is run both as a fetch and on objects already loaded.
 */
#include <platform/calendarday.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <support/timezones.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

std::shared_ptr<const ManagedObjectModel> daysModel()
{
    // Built on the first call and shared from then on, so every store in the test is opened with
    // the same model.
    static const auto built = [] {
        ModelBuilder builder(u"Days"_s, u"1"_s);
        builder.entity(u"Entry"_s)
            .attribute(u"day"_s, AttributeType::Day)
            .attribute(u"moment"_s, AttributeType::Date);
        return *builder.build();
    }();
    return built;
}

// Reads one column past the store, to see the integers the file really holds. The column name goes
// into the SQL as it is, so it must be a plain name from the test. Rows come by primary key, and
// the comparisons count on that being the order of insertion. If the statement cannot be prepared,
// the list stays empty and the comparison fails.
QList<qint64> keptValues(const QString &path, const char *column)
{
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = QByteArray("SELECT ") + column + " FROM Entry ORDER BY Z_PK";
    sqlite3_prepare_v2(database, sql.constData(), -1, &statement, nullptr);
    QList<qint64> values;
    while (statement && sqlite3_step(statement) == SQLITE_ROW)
        values.append(sqlite3_column_int64(statement, 0));
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return values;
}

// Includes both changes of the clocks in Zurich, 29 March with 23 hours and 25 October with 25.
// The list must stay in ascending order, as sorted results are compared with it.
const QList<QDate> daysKept = {QDate(2026, 3, 28), QDate(2026, 3, 29), QDate(2026, 3, 30),
                               QDate(2026, 10, 25), QDate(2026, 12, 28)};

// A day attribute keeps the day in the file, and holds the start of that day where the user is;
// a moment attribute keeps the moment. Conditions on a day select the same in SQL as in memory.
TEST(DayAttribute, TheFileKeepsTheDayAndObjectsHoldItsStartWhereTheUserIs)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"daysKept"_s);
    const QTimeZone zurich("Europe/Zurich");
    {
        // At the end of this block the context, the store and the zone go, in that order, before
        // the file is read from outside and opened again.
        const test::ScopedTimeZone zone("Europe/Zurich");
        auto store = PersistentStore::open(path, daysModel());
        ASSERT_TRUE(store.has_value());
        auto context = ObjectContext::create(*store);
        ASSERT_TRUE(context.has_value());
        for (const QDate day : daysKept) {
            ManagedObject *entry = (*context)->insertObject(u"Entry"_s);
            // The afternoon of the day stands for the day.
            entry->setValue(u"day"_s, QDateTime(day, QTime(16, 30), zurich));
            entry->setValue(u"moment"_s, QDateTime(day, QTime(16, 30), zurich));
            // The time of day is dropped as the value is set, before there is a save: 16:30 goes
            // in and the start of the day comes out.
            EXPECT_EQ(entry->value(u"day"_s).toDateTime(), day.startOfDay(zurich));
        }
        ASSERT_TRUE((*context)->save().has_value());
    }
    QList<qint64> kept;
    QList<qint64> moments;
    for (const QDate day : daysKept) {
        kept.append(storedDay(day));
        // The moment keeps its time, so the offset matters: 16:30 is 15:30 UTC on 28 March but
        // 14:30 UTC on 29 March.
        moments.append(QDateTime(day, QTime(16, 30), zurich).toMSecsSinceEpoch());
    }
    EXPECT_EQ(keptValues(path, "day"), kept);
    EXPECT_EQ(keptValues(path, "moment"), moments);

    // One zone lies west of Zurich and one east, so a stored instant would slip in one of them.
    // The start of 28 March in Zurich is still 16:00 on 27 March in Los Angeles, and 16:30 that
    // day is already 04:30 on 29 March in Auckland.
    for (const char *zoneName : {"America/Los_Angeles", "Pacific/Auckland"}) {
        SCOPED_TRACE(zoneName);
        const test::ScopedTimeZone zone(zoneName);
        auto store = PersistentStore::open(path, daysModel());
        ASSERT_TRUE(store.has_value());
        auto context = ObjectContext::create(*store);
        ASSERT_TRUE(context.has_value());
        FetchRequest all;
        all.entityName = u"Entry"_s;
        const auto entries = (*context)->fetch(all);
        ASSERT_TRUE(entries.has_value());
        ASSERT_EQ(entries->size(), daysKept.size());
        QList<QDate> read;
        for (const ManagedObject *entry : *entries)
            read.append(calendarDay(entry->value(u"day"_s).toDateTime()));
        // The request names no order, so the days are sorted before they are compared.
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, daysKept);

        // From the start of 29 March on, up to the start of 30 March: one day, read in SQL as in
        // memory.
        FetchRequest some = all;
        // Both bounds are starts of days in the zone now set. The lower one is included and the
        // upper one is not, so 30 March stays out.
        some.predicate =
            Predicate::format(u"day >= %@ AND day < %@"_s, startOfCalendarDay(QDate(2026, 3, 29)),
                              startOfCalendarDay(QDate(2026, 3, 30)));
        // A second context, apart from the one whose entries are already loaded, runs the fetch
        // with the condition.
        auto other = ObjectContext::create(*store);
        ASSERT_TRUE(other.has_value());
        const auto selected = (*other)->fetch(some);
        ASSERT_TRUE(selected.has_value());
        ASSERT_EQ(selected->size(), 1);
        EXPECT_EQ(calendarDay(selected->first()->value(u"day"_s).toDateTime()), QDate(2026, 3, 29));
        // The same predicate is now evaluated on the objects of the first context and must pick
        // out one entry as well.
        qsizetype inMemory = 0;
        for (const ManagedObject *entry : *entries)
            inMemory += some.predicate.evaluate(entry) ? 1 : 0;
        EXPECT_EQ(inMemory, 1);
    }
}

} // namespace
} // namespace tarnwick::platform
