/*
 * Checks over a private D-Bus daemon that a notification handed to the sink arrives as one Notify
 * call with the right arguments. A fake service and the sink each have their own connection to
 * that bus, so the desktop's own notifications stay out of it. Without a connection, the sink has
 * to report that nothing was delivered.
 */
#include <support/platform/privatebus.h>

#include <platform/desktopnotifications/dbusnotificationsink.h>

#include <QDBusConnection>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {

using tarnwick::test::FakeNotificationService;

TEST(DBusNotificationSink, callsNotifyOfTheNotificationService)
{
    tarnwick::test::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to start";
    QDBusConnection service = bus.connect(u"tarnwick-test-service"_s);
    ASSERT_TRUE(service.isConnected());
    FakeNotificationService fake;
    ASSERT_TRUE(fake.serve(service));

    QDBusConnection sender = bus.connect(u"tarnwick-test-sender"_s);
    ASSERT_TRUE(sender.isConnected());
    DBusNotificationSink sink(u"Tarnwick"_s, sender);
    QSignalSpy notified(&fake, &FakeNotificationService::notified);
    EXPECT_TRUE(sink.deliver({u"2024-06-05"_s, QDateTime(QDate(2024, 6, 5), QTime(12, 0)),
                              u"Payments due"_s, u"Payments due on 07.06.24"_s, 2, u"alarm"_s}));
    // wait() runs the event loop, through which the call reaches the fake, so the recorded calls
    // are read only after it.
    ASSERT_TRUE(notified.wait(10000));

    ASSERT_EQ(fake.calls.size(), 1);
    const FakeNotificationService::Call &call = fake.calls.first();
    EXPECT_EQ(call.application, u"Tarnwick"_s);
    // An id of 0 asks for a new notification, so that an earlier one is not replaced.
    EXPECT_EQ(call.replaces, 0u);
    EXPECT_EQ(call.summary, u"Payments due"_s);
    EXPECT_EQ(call.body, u"Payments due on 07.06.24"_s);
    EXPECT_TRUE(call.actions.isEmpty());
    EXPECT_EQ(call.hints.value(u"category"_s).toString(), u"alarm"_s);
    EXPECT_TRUE(call.hints.contains(u"sound-name"_s));
    // -1 leaves the time on screen to the service.
    EXPECT_EQ(call.timeout, -1);
}

TEST(DBusNotificationSink, saysItDidNotDeliverWithoutABus)
{
    DBusNotificationSink sink(u"Tarnwick"_s, QDBusConnection(u"tarnwick-no-such-bus"_s));
    // Not delivered, so that the schedule keeps it for a later session.
    EXPECT_FALSE(sink.deliver({u"2024-06-05"_s, QDateTime(QDate(2024, 6, 5), QTime(12, 0)), u"T"_s,
                               u"B"_s, 1, u"alarm"_s}));
}

} // namespace
} // namespace tarnwick::platform
