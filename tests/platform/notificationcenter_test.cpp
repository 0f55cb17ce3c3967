/*
 * Checks which observers a posted notification reaches, in what order, on which thread, and when
 * an observer stops being called. Apart from the last case, the tests register lambdas that record
 * into locals of the test, post, and compare the record. A direct post has run its observers by
 * the time it returns, while a queued one needs a turn of the application's event loop, so a
 * QCoreApplication must already exist.
 */
#include <platform/notificationcenter.h>

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using tarnwick::platform::Notification;
using tarnwick::platform::NotificationCenter;

TEST(NotificationCenter, RunsObserversInOrderOnThePostingThread)
{
    NotificationCenter center;
    QStringList calls;
    std::vector<std::thread::id> threads;
    for (const auto &label : {u"first"_s, u"second"_s, u"third"_s}) {
        // The label is captured by value because the loop variable is gone by the time the post
        // runs the lambda; the containers outlive the observers' calls and are captured by
        // reference.
        center.addObserver(u"BKTableUpdated"_s, nullptr, nullptr,
                           [&, label](const Notification &notification) {
                               calls << label + u":"_s + notification.info[u"row"_s].toString();
                               threads.push_back(std::this_thread::get_id());
                           });
    }
    std::thread::id poster;
    std::thread worker([&] {
        poster = std::this_thread::get_id();
        center.post(u"BKTableUpdated"_s, nullptr, {{u"row"_s, 3}});
    });
    // Joining also makes the worker's writes visible here, which is why the containers need no
    // lock.
    worker.join();

    EXPECT_EQ(calls, (QStringList{u"first:3"_s, u"second:3"_s, u"third:3"_s}));
    ASSERT_EQ(threads.size(), 3u);
    for (const auto &thread : threads)
        EXPECT_EQ(thread, poster);
}

TEST(NotificationCenter, FiltersByNameAndSender)
{
    NotificationCenter center;
    QObject document;
    // Only its address matters: a sender is an identity to compare and need not be a QObject.
    const int plainSender = 0;
    QStringList calls;
    const auto observe = [&](const QString &label, const QString &name, const void *sender) {
        center.addObserver(name, sender, nullptr, [&calls, label](const Notification &n) {
            calls << label + u"<-"_s + n.name;
        });
    };
    // An empty name and a null sender each match everything, so this observer hears all four
    // posts.
    observe(u"any"_s, {}, nullptr);
    observe(u"saved"_s, u"saved"_s, nullptr);
    observe(u"document"_s, {}, &document);
    observe(u"saved document"_s, u"saved"_s, &document);
    observe(u"plain"_s, {}, &plainSender);

    center.post(u"saved"_s, &document);
    center.post(u"saved"_s, &plainSender);
    center.post(u"closed"_s, &document);
    // With no sender, a post reaches only those observers that asked for none in particular.
    center.post(u"closed"_s);

    // Within a post the order is that of registration. The four posts reach 4, 3, 2 and 1
    // observers, ten calls in all; the second, for example, skips both document observers and adds
    // the plain one.
    EXPECT_EQ(calls, (QStringList{u"any<-saved"_s, u"saved<-saved"_s, u"document<-saved"_s,
                                  u"saved document<-saved"_s, u"any<-saved"_s, u"saved<-saved"_s,
                                  u"plain<-saved"_s, u"any<-closed"_s, u"document<-closed"_s,
                                  u"any<-closed"_s}));
}

TEST(NotificationCenter, ObserverEndsWithItsContextOrItsToken)
{
    NotificationCenter center;
    auto context = std::make_unique<QObject>();
    int boundCalls = 0;
    int tokenCalls = 0;
    center.addObserver(u"n"_s, nullptr, context.get(), [&](const Notification &) { ++boundCalls; });
    const auto token =
        center.addObserver(u"n"_s, nullptr, nullptr, [&](const Notification &) { ++tokenCalls; });

    center.post(u"n"_s);
    // Destroying the context ends the first observer without a call to removeObserver. The other
    // has no context and hears one more post, until its token is removed.
    context.reset();
    center.post(u"n"_s);
    center.removeObserver(token);
    center.post(u"n"_s);

    EXPECT_EQ(boundCalls, 1);
    EXPECT_EQ(tokenCalls, 2);
}

TEST(NotificationCenter, ObserversChangedDuringAPost)
{
    NotificationCenter center;
    QStringList calls;
    // Declared before the first lambda, which captures it by reference. It gets its value after
    // that lambda is registered but before the post runs it.
    NotificationCenter::Token second;
    center.addObserver(u"n"_s, nullptr, nullptr, [&](const Notification &) {
        calls << u"first"_s;
        center.removeObserver(second);
        center.addObserver(u"n"_s, nullptr, nullptr,
                           [&](const Notification &) { calls << u"added"_s; });
    });
    second = center.addObserver(u"n"_s, nullptr, nullptr,
                                [&](const Notification &) { calls << u"second"_s; });

    center.post(u"n"_s);
    // A removed observer is not called even by the post that removed it; an added one only
    // from the next post on.
    EXPECT_EQ(calls, (QStringList{u"first"_s}));
}

TEST(NotificationCenter, PostQueuedDeliversOnTheMainThread)
{
    // Made on a worker thread, as the process-wide centre may be on its first use.
    std::unique_ptr<NotificationCenter> center;
    // This thread runs no event loop and has ended after the join, so a delivery bound to it would
    // never arrive.
    std::thread([&] { center = std::make_unique<NotificationCenter>(); }).join();

    QThread *deliveredOn = nullptr;
    QVariantMap received;
    center->addObserver(u"codelineReceived"_s, nullptr, nullptr,
                        [&](const Notification &notification) {
                            deliveredOn = QThread::currentThread();
                            received = notification.info;
                        });
    std::thread([&] {
        center->postQueued(u"codelineReceived"_s, nullptr, {{u"line"_s, u"0100"_s}});
    }).join();
    // The posting thread has finished, yet nothing was delivered: postQueued neither calls
    // observers itself nor waits for them.
    EXPECT_EQ(deliveredOn, nullptr);

    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(received.value(u"line"_s).toString(), u"0100"_s);
}

TEST(NotificationCenter, OneDefaultCenter)
{
    NotificationCenter *fromWorker = nullptr;
    // The worker asks first here, and the object must still belong to the application's thread.
    std::thread([&] { fromWorker = &NotificationCenter::defaultCenter(); }).join();
    EXPECT_EQ(fromWorker, &NotificationCenter::defaultCenter());
    EXPECT_EQ(fromWorker->thread(), QCoreApplication::instance()->thread());
}
