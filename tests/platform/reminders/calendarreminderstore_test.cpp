// Runs under a session bus of its own, on which the desktop's calendar store is started as it
// would be on a desktop; skipped where the store is not installed. The lists are read back with
// the store's own client library.
#include <support/platform/privatebus.h>

#include <platform/clock.h>
#include <platform/reminders/calendarreminderstore.h>

#include <libecal/libecal.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 6, day), QTime(hour, minute));
}

Reminder reminder(int day, const QString &notes = QString())
{
    return {u"Payments due"_s,
            notes.isEmpty() ? u"Payments due on %1.06.24"_s.arg(day) : notes,
            at(day, 12),
            at(day - 1, 12),
            {}};
}

struct Todo {
    QString summary;
    QString description;
    QDateTime due;
    bool completed = false;
};

/// The task list's to-dos by identifier, as the store gives them to any client.
class TaskList {
public:
    explicit TaskList(const QString &uid)
    {
        GError *error = nullptr;
        m_registry = e_source_registry_new_sync(nullptr, &error);
        g_clear_error(&error);
        if (!m_registry)
            return;
        m_source = e_source_registry_ref_source(m_registry, uid.toUtf8().constData());
        if (m_source)
            m_client = reinterpret_cast<ECalClient *>(e_cal_client_connect_sync(
                m_source, E_CAL_CLIENT_SOURCE_TYPE_TASKS, 30, nullptr, &error));
        g_clear_error(&error);
    }
    ~TaskList()
    {
        for (gpointer object : {gpointer(m_client), gpointer(m_source), gpointer(m_registry)})
            if (object)
                g_object_unref(object);
    }
    TaskList(const TaskList &) = delete;
    TaskList &operator=(const TaskList &) = delete;

    bool exists() const { return m_client != nullptr; }
    QString title() const
    {
        return m_source ? QString::fromUtf8(e_source_get_display_name(m_source)) : QString();
    }

    std::map<QString, Todo> todos() const
    {
        std::map<QString, Todo> found;
        GSList *objects = nullptr;
        if (!m_client ||
            !e_cal_client_get_object_list_sync(m_client, "#t", &objects, nullptr, nullptr))
            return found;
        for (GSList *each = objects; each; each = each->next) {
            auto *todo = static_cast<ICalComponent *>(each->data);
            Todo read;
            read.summary = QString::fromUtf8(i_cal_component_get_summary(todo));
            read.description = QString::fromUtf8(i_cal_component_get_description(todo));
            if (ICalTime *due = i_cal_component_get_due(todo)) {
                read.due = QDateTime(QDate(i_cal_time_get_year(due), i_cal_time_get_month(due),
                                           i_cal_time_get_day(due)),
                                     QTime(i_cal_time_get_hour(due), i_cal_time_get_minute(due)));
                g_object_unref(due);
            }
            read.completed = i_cal_component_get_status(todo) == I_CAL_STATUS_COMPLETED;
            found.emplace(QString::fromUtf8(i_cal_component_get_uid(todo)), read);
        }
        g_slist_free_full(objects, g_object_unref);
        return found;
    }

    /// What the user does in a calendar program: ticks a to-do off, or adds one.
    bool tickOff(const QString &uid)
    {
        ICalComponent *todo = nullptr;
        if (!e_cal_client_get_object_sync(m_client, uid.toUtf8().constData(), nullptr, &todo,
                                          nullptr, nullptr))
            return false;
        i_cal_component_set_status(todo, I_CAL_STATUS_COMPLETED);
        const bool changed = e_cal_client_modify_object_sync(
            m_client, todo, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr);
        g_object_unref(todo);
        return changed;
    }
    bool add(const char *text)
    {
        ICalComponent *todo = i_cal_component_new_from_string(text);
        const bool added =
            todo && e_cal_client_create_object_sync(m_client, todo, E_CAL_OPERATION_FLAG_NONE,
                                                    nullptr, nullptr, nullptr);
        if (todo)
            g_object_unref(todo);
        return added;
    }

private:
    ESourceRegistry *m_registry = nullptr;
    ESource *m_source = nullptr;
    ECalClient *m_client = nullptr;
};

class CalendarReminderStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_bus = new tarnwick::test::PrivateBus;
        if (s_bus->address().isEmpty())
            return;
        // The store's client library and the store's services find the bus here; this process
        // has not spoken to any bus before.
        qputenv("DBUS_SESSION_BUS_ADDRESS", s_bus->address().toUtf8());
        QDBusConnection bus = s_bus->connect(u"tarnwick-calendar-test"_s);
        s_available = CalendarReminderStore::isAvailable(bus);
        if (!s_available)
            return;
        // The store's services are started by the bus with the bus's environment: they are to
        // keep their files in this test's home, not the user's.
        QMap<QString, QString> environment;
        const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
        for (const QString &name : {u"HOME"_s, u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s,
                                    u"XDG_CACHE_HOME"_s, u"XDG_RUNTIME_DIR"_s}) {
            if (own.contains(name))
                environment.insert(name, own.value(name));
        }
        qDBusRegisterMetaType<QMap<QString, QString>>();
        QDBusMessage update = QDBusMessage::createMethodCall(
            u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s,
            u"UpdateActivationEnvironment"_s);
        update << QVariant::fromValue(environment);
        s_available = bus.call(update).type() == QDBusMessage::ReplyMessage;
    }

    // The bus ends with the tests, and the services it started with it.
    static void TearDownTestSuite()
    {
        // GLib ends the process when its session bus goes, unless told otherwise.
        if (s_available) {
            if (GDBusConnection *shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
                g_dbus_connection_set_exit_on_close(shared, FALSE);
                g_object_unref(shared);
            }
        }
        delete s_bus;
        s_bus = nullptr;
    }

    void SetUp() override
    {
        if (!s_available)
            GTEST_SKIP() << "no calendar store on the session bus";
        Clock::pinNow(at(3, 10));
    }
    void TearDown() override { Clock::pinNow(std::nullopt); }

    Expected<void, ReminderError> replace(const QString &title, const QString &owner,
                                          const QList<Reminder> &reminders)
    {
        std::optional<Expected<void, ReminderError>> result;
        store.replace(title, owner, reminders, [&result](const auto &done) { result = done; });
        // The answer comes from the store's thread through the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 120000));
        return result.value_or(Unexpected(ReminderError{}));
    }

    static tarnwick::test::PrivateBus *s_bus;
    static bool s_available;
    CalendarReminderStore store;
};

tarnwick::test::PrivateBus *CalendarReminderStoreTest::s_bus = nullptr;
bool CalendarReminderStoreTest::s_available = false;

TEST_F(CalendarReminderStoreTest, makesATaskListOfItsOwnWithOneToDoPerDay)
{
    ASSERT_TRUE(replace(u"Tarnwick 2 - Rent"_s, u"/a/Rent.tarnwick"_s, {reminder(5), reminder(7)}));
    TaskList list(
        CalendarReminderStore::taskListUid(u"Tarnwick 2 - Rent"_s, u"/a/Rent.tarnwick"_s));
    ASSERT_TRUE(list.exists());
    EXPECT_EQ(list.title(), u"Tarnwick 2 - Rent"_s);
    const std::map<QString, Todo> todos = list.todos();
    ASSERT_EQ(todos.size(), 2u);
    QList<QDateTime> dues;
    for (const auto &[uid, todo] : todos) {
        EXPECT_EQ(todo.summary, u"Payments due"_s);
        EXPECT_FALSE(todo.completed);
        dues.append(todo.due);
    }
    std::sort(dues.begin(), dues.end());
    EXPECT_EQ(dues, (QList<QDateTime>{at(5, 12), at(7, 12)}));
}

// Kept in step: a day still due keeps its to-do under the same identifier (one ticked off comes
// back unticked, its payments being still open), a day no longer due loses it, and what the
// user added to the list stays.
TEST_F(CalendarReminderStoreTest, keepsTheListInStepWithoutTouchingWhatTheUserDid)
{
    const QString owner = u"/b/Rent.tarnwick"_s;
    ASSERT_TRUE(replace(u"Tarnwick 2 - Rent"_s, owner, {reminder(5), reminder(7), reminder(9)}));
    TaskList list(CalendarReminderStore::taskListUid(u"Tarnwick 2 - Rent"_s, owner));
    ASSERT_TRUE(list.exists());
    const std::map<QString, Todo> first = list.todos();
    ASSERT_EQ(first.size(), 3u);
    QString fifth;
    QString seventh;
    for (const auto &[uid, todo] : first) {
        if (todo.due.date().day() == 5)
            fifth = uid;
        if (todo.due.date().day() == 7)
            seventh = uid;
    }
    ASSERT_TRUE(list.tickOff(seventh));
    ASSERT_TRUE(list.add("BEGIN:VTODO\r\nUID:users-own\r\nSUMMARY:Call the bank\r\nEND:VTODO\r\n"));

    Clock::pinNow(at(4, 9));
    ASSERT_TRUE(
        replace(u"Tarnwick 2 - Rent"_s, owner, {reminder(5, u"Two payments due"_s), reminder(7)}));
    const std::map<QString, Todo> second = list.todos();
    ASSERT_EQ(second.size(), 3u);
    ASSERT_TRUE(second.contains(fifth));
    EXPECT_EQ(second.at(fifth).description, u"Two payments due"_s);
    ASSERT_TRUE(second.contains(seventh));
    EXPECT_FALSE(second.at(seventh).completed);
    EXPECT_TRUE(second.contains(u"users-own"_s));

    ASSERT_TRUE(replace(u"Tarnwick 2 - Rent"_s, owner, {}));
    EXPECT_EQ(list.todos().size(), 1u);
}

TEST_F(CalendarReminderStoreTest, documentsOfTheSameNameKeepListsOfTheirOwn)
{
    ASSERT_TRUE(replace(u"Tarnwick 2 - Lohn"_s, u"/c/Lohn.tarnwick"_s, {reminder(5)}));
    ASSERT_TRUE(replace(u"Tarnwick 2 - Lohn"_s, u"/d/Lohn.tarnwick"_s, {reminder(6)}));
    const QString one =
        CalendarReminderStore::taskListUid(u"Tarnwick 2 - Lohn"_s, u"/c/Lohn.tarnwick"_s);
    const QString other =
        CalendarReminderStore::taskListUid(u"Tarnwick 2 - Lohn"_s, u"/d/Lohn.tarnwick"_s);
    ASSERT_NE(one, other);
    EXPECT_EQ(TaskList(one).todos().begin()->second.due, at(5, 12));
    EXPECT_EQ(TaskList(other).todos().begin()->second.due, at(6, 12));
}

} // namespace
} // namespace tarnwick::platform
