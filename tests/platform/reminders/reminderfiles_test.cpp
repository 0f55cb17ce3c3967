/*
 * Writes reminder lists through ReminderFiles into a temporary folder and checks the files, partly
 * with libical and partly by reading them back through the store. A list belongs to its owner, the
 * path of a document, so most of the checks write more than once and look at whether the file, its
 * name and the reminders' identifiers stay or change. The clock is pinned around each test, so no
 * result hangs on the day it is run.
 */
#include <platform/clock.h>
#include <platform/reminders/reminderfiles.h>

#include <libical/ical.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

// Given without a time zone, this is local time, on which the UTC check of the alarm depends.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 6, day), QTime(hour, minute));
}

// The alarm comes one day before the reminder is due: reminder(5) is due on 5 June at 12:00 and
// rings on 4 June at 12:00. The day must be 2 or later, since day 0 would make the alarm invalid.
Reminder reminder(int day)
{
    return {u"Payments due"_s,
            u"Payments due on %1.06.24"_s.arg(day),
            at(day, 12),
            at(day - 1, 12),
            {}};
}

// A file that cannot be opened gives an empty array, with no error of its own.
QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ReminderFilesTest : public ::testing::Test {
protected:
    // 3 June, 10:00, is earlier than the alarm of every reminder used below, the first of which
    // rings on 4 June.
    void SetUp() override { Clock::pinNow(at(3, 10)); }
    // The pin is not part of the fixture and would otherwise last into the tests that follow.
    void TearDown() override { Clock::pinNow(std::nullopt); }

    QTemporaryDir temporary;
    // Must stay below the temporary folder, whose path it is built from. The subfolder is not made
    // here; that is left to the store.
    ReminderFiles store{temporary.filePath(u"Reminders"_s)};
};

TEST_F(ReminderFilesTest, writesOneTodoPerReminderWithLocalDueAndUtcAlarm)
{
    const auto written =
        store.write(u"Tarnwick 2 - Rent"_s, u"/home/u/Rent.tarnwick"_s, {reminder(5), reminder(7)});
    ASSERT_TRUE(written.has_value());

    // The temporary array lives until the parser returns. The parsed tree belongs to the test and
    // is freed below; the components and properties taken from it are only borrowed, so they must
    // not be used after that.
    icalcomponent *calendar = icalparser_parse_string(contents(*written).constData());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(icalcomponent_isa(calendar), ICAL_VCALENDAR_COMPONENT);
    EXPECT_EQ(icalcomponent_count_components(calendar, ICAL_VTODO_COMPONENT), 2);
    icalcomponent *todo = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT);
    EXPECT_STRNE(icalcomponent_get_uid(todo), "");
    EXPECT_NE(icalcomponent_get_first_property(todo, ICAL_DTSTAMP_PROPERTY), nullptr);
    EXPECT_STREQ(icalcomponent_get_summary(todo), "Payments due");
    EXPECT_STREQ(icalcomponent_get_description(todo), "Payments due on 5.06.24");
    const icaltimetype due =
        icalproperty_get_due(icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY));
    // Not being in UTC, the due time keeps the hour it was given, 12.
    EXPECT_FALSE(icaltime_is_utc(due));
    EXPECT_EQ(due.day, 5);
    EXPECT_EQ(due.hour, 12);
    icalcomponent *alarm = icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT);
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(
        icalproperty_get_action(icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY)),
        ICAL_ACTION_DISPLAY);
    const icaltriggertype trigger =
        icalproperty_get_trigger(icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY));
    // The trigger is an absolute time in UTC. The hour expected below holds only if the test runs
    // in a zone two hours ahead of UTC in June.
    EXPECT_TRUE(icaltime_is_utc(trigger.time));
    EXPECT_EQ(trigger.time.day, 4);
    EXPECT_EQ(trigger.time.hour, 10); // 12:00 in Zurich in summer
    icalcomponent_free(calendar);

    // With an empty title the owner alone finds the list. Reading back turns the UTC alarm into
    // the same instant as the local time that was written.
    const std::optional<ReminderList> read = store.find(QString(), u"/home/u/Rent.tarnwick"_s);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->title, u"Tarnwick 2 - Rent"_s);
    ASSERT_EQ(read->reminders.size(), 2);
    EXPECT_EQ(read->reminders[1].due, at(7, 12));
    EXPECT_EQ(read->reminders[1].alarm, at(6, 12));
}

TEST_F(ReminderFilesTest, replacesOnlyTheListOfTheSameDocument)
{
    const auto first =
        store.write(u"Tarnwick 2 - Rent"_s, u"/a/Rent.tarnwick"_s, {reminder(5), reminder(7)});
    const auto other = store.write(u"Tarnwick 2 - Rent"_s, u"/b/Rent.tarnwick"_s, {reminder(9)});
    // An empty owner stands for a list of its own, apart from those of the two paths, although all
    // three share one title.
    const auto unsaved = store.write(u"Tarnwick 2 - Rent"_s, QString(), {reminder(8)});
    ASSERT_TRUE(first && other && unsaved);
    EXPECT_NE(*first, *other);
    EXPECT_NE(*unsaved, *other);

    const auto again = store.write(u"Tarnwick 2 - Rent"_s, u"/a/Rent.tarnwick"_s, {reminder(7)});
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *first);
    // Writing no reminders empties the list but keeps its file, which is why three lists are still
    // counted below.
    const auto emptied = store.write(u"Tarnwick 2 - Rent"_s, QString(), {});
    EXPECT_EQ(*emptied, *unsaved);

    const QList<ReminderList> lists = store.lists();
    ASSERT_EQ(lists.size(), 3);
    for (const ReminderList &list : lists) {
        if (list.owner == u"/a/Rent.tarnwick"_s)
            EXPECT_EQ(list.reminders.size(), 1);
        else if (list.owner == u"/b/Rent.tarnwick"_s)
            EXPECT_EQ(list.reminders.size(), 1);
        else
            EXPECT_TRUE(list.reminders.isEmpty());
    }
    // Named after the title for the user who subscribes to one; the same title next to it.
    EXPECT_EQ(QDir(store.folder()).entryList(QDir::Files),
              (QStringList{u"Tarnwick 2 - Rent 2.ics"_s, u"Tarnwick 2 - Rent 3.ics"_s,
                           u"Tarnwick 2 - Rent.ics"_s}));
}

TEST_F(ReminderFilesTest, eachDayKeepsItsIdentifierAndEachDocumentHasItsOwn)
{
    // The identifiers in the order the store returns the reminders; a list that is not found gives
    // none.
    const auto uids = [this](const QString &owner) {
        QStringList found;
        const std::optional<ReminderList> list = store.find(QString(), owner);
        for (const Reminder &each : list ? list->reminders : QList<Reminder>())
            found.append(each.uid);
        return found;
    };
    ASSERT_TRUE(
        store.write(u"Tarnwick 2 - Rent"_s, u"/a/Rent.tarnwick"_s, {reminder(5), reminder(7)}));
    const QStringList first = uids(u"/a/Rent.tarnwick"_s);
    ASSERT_EQ(first.size(), 2);
    EXPECT_NE(first[0], first[1]);

    // A later time of writing must not change the identifiers.
    Clock::pinNow(at(4, 9));
    // The due hour, the notes and the position in the list all change, but the day and the
    // document do not. The identifier must therefore be the one that 7 June had as second entry.
    Reminder moved = reminder(7);
    moved.due = at(7, 8);
    moved.notes = u"Changed"_s;
    ASSERT_TRUE(store.write(u"Tarnwick 2 - Rent"_s, u"/a/Rent.tarnwick"_s, {moved}));
    EXPECT_EQ(uids(u"/a/Rent.tarnwick"_s), QStringList{first[1]});

    // The same title and day under another path has to give a different identifier, or two
    // documents' to-dos would clash in a calendar that shows both.
    ASSERT_TRUE(store.write(u"Tarnwick 2 - Rent"_s, u"/b/Rent.tarnwick"_s, {reminder(7)}));
    EXPECT_NE(uids(u"/b/Rent.tarnwick"_s), QStringList{first[1]});
}

TEST_F(ReminderFilesTest, aTitleThatIsNoFileNameStillGivesOne)
{
    const auto written = store.write(u"../Tarnwick 2 - a/b:c"_s, QString(), {reminder(5)});
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(QFileInfo(*written).dir().absolutePath(), QDir(store.folder()).absolutePath());
    // Slashes and the colon have become underscores and the leading dots are gone, so the title
    // can neither lead out of the folder nor make a hidden file.
    EXPECT_EQ(QFileInfo(*written).fileName(), u"_Tarnwick 2 - a_b_c.ics"_s);
}

TEST_F(ReminderFilesTest, namesFromAwkwardTitlesAndPathsCanBeWrittenAndStay)
{
    // Each euro sign takes three bytes in UTF-8, 360 in all, which is more than the 255 bytes
    // checked below; the name has to be shortened.
    const QString euros(120, QChar(0x20AC));
    const struct {
        const char *name;
        QString title;
        QString owner;
    } cases[] = {
        {"carriage return in the path", u"Tarnwick 2 - Miete\r"_s, u"/home/u/Bank\r/Miete.db"_s},
        {"escapes in the path", u"Tarnwick 2 - a,b;c"_s, u"/home/u/a,b;c\\%0D\n.db"_s},
        {"120 euro signs", euros, u"/home/u/"_s + euros + u".db"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto first = store.write(c.title, c.owner, {reminder(5)});
        ASSERT_TRUE(first.has_value());
        const auto second = store.write(c.title, c.owner, {reminder(6)});
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(*second, *first) << "each write replaces the same file";
        const QString name = QFileInfo(*first).fileName();
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_FALSE(name.contains(u'\r'));
        // Cut between characters: the name reads back as it was written.
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
        // The owner must match exactly, so a carriage return that got lost, or a literal %0D taken
        // for an encoded one, would make the list impossible to find.
        const std::optional<ReminderList> found = store.find(c.title, c.owner);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->fileName, *first);
        // One reminder after two writes: the second replaced the first and was not added to it.
        ASSERT_EQ(found->reminders.size(), 1);
    }
    // Three cases with two writes each leave one file per case.
    EXPECT_EQ(QDir(store.folder()).entryList(QDir::Files).size(), 3);
}

TEST_F(ReminderFilesTest, aFailedWriteKeepsTheOldList)
{
    const auto first = store.write(u"Tarnwick 2 - Rent"_s, u"/a/Rent.tarnwick"_s, {reminder(5)});
    ASSERT_TRUE(first.has_value());
    const QByteArray before = contents(*first);
    // Something in the way of the new file.
    ASSERT_TRUE(QDir().mkpath(*first + u".new/blocked"_s));

    // The folder made above has the list's file name with ".new" added. Holding another folder, it
    // cannot be removed or replaced as an empty one could, so this write has to fail.
    const auto failed = store.write(u"Tarnwick 2 - Rent"_s, u"/a/Rent.tarnwick"_s, {});
    ASSERT_FALSE(failed.has_value());
    // The error names the store's folder, not the file that was being written.
    EXPECT_EQ(failed.error(), (ReminderError{ReminderError::Code::CannotWrite,
                                             temporary.filePath(u"Reminders"_s)}));
    EXPECT_EQ(contents(*first), before);
}

} // namespace
} // namespace tarnwick::platform
