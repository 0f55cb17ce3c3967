/*
 * Exercises Event and the types around it: a list of shared subscriptions that notify() runs in
 * order, each with a handler, an optional owner held weakly and objects it keeps alive. A
 * subscription can end by removal from the list, by cancel() or by its owner going away; in the
 * last two cases the entry stays in the list until a later notification drops it. EventReference
 * lets several holders share one list, and OwningEventReference also stays alive through its own
 * subscriptions. Weak pointers serve as probes, showing the moment at which something is really
 * released.
 */
#include <model/observable/event.h>
#include <model/observable/eventreference.h>
#include <model/observable/owningeventreference.h>

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

using Log = std::vector<std::string>;

// Keeps a reference to the log but a copy of the name, so the log has to outlive every
// notification that can reach the handler.
EventSubscription<int>::Handler logging(Log &log, std::string name)
{
    return [&log, name](int) { log.push_back(name); };
}

} // namespace

TEST(Event, RunsHandlersInSubscriptionOrder)
{
    Event<int> event;
    // Notifying an event without subscriptions must simply do nothing.
    event.notify(1);
    Log log;
    const auto a = event.add(logging(log, "a"));
    event.add(logging(log, "b"));
    event.notify(1);
    EXPECT_EQ(log, (Log{"a", "b"}));

    log.clear();
    event.remove(a);
    // The same subscription goes in again and lands at the end, so the order turns from a, b into
    // b, a.
    event.add(a);
    event.notify(1);
    EXPECT_EQ(log, (Log{"b", "a"}));
}

// The list may hold one subscription more than once. From twice, other, twice the removal takes
// the front entry only, which leaves other, twice.
TEST(Event, SubscriptionAddedTwiceRunsTwiceAndRemoveTakesTheFirst)
{
    Event<int> event;
    Log log;
    const auto twice = EventSubscription<int>::make(logging(log, "twice"));
    event.add(twice);
    event.add(logging(log, "other"));
    event.add(twice);
    event.notify(1);
    EXPECT_EQ(log, (Log{"twice", "other", "twice"}));

    log.clear();
    event.remove(twice);
    event.notify(1);
    EXPECT_EQ(log, (Log{"other", "twice"}));
}

TEST(Event, SubscriptionOfAGoneOwnerIsDroppedAndReleasesWhatItOwned)
{
    Event<int> event;
    auto owner = std::make_shared<int>(0);
    auto owned = std::make_shared<std::string>("kept by the subscription");
    const std::weak_ptr<std::string> ownedWatch = owned;
    Log log;
    const auto subscription = event.add(owner, logging(log, "owned"));
    // Moved in, so the subscription is now the only holder of the string and the weak pointer
    // tells when it lets go.
    subscription->own(std::move(owned));
    event.add(logging(log, "free"));
    event.notify(1);
    EXPECT_EQ(log, (Log{"owned", "free"}));

    log.clear();
    owner.reset();
    event.notify(2);
    EXPECT_EQ(log, (Log{"free"}));
    EXPECT_EQ(event.subscriptions().size(), 1u);
    // The case still holds the subscription itself, so the string can only have gone because
    // dropping the entry also cleared what it owned, and the handler with it.
    EXPECT_TRUE(ownedWatch.expired());
    EXPECT_FALSE(subscription->isValid());
    EXPECT_EQ(subscription->handler(), nullptr);
}

// A QObject has no shared pointer to watch, yet deleting it must end the subscription just the
// same. The call count stays at 1 after the second notification.
TEST(Event, QObjectOwnerIsHeldWeakly)
{
    Event<int> event;
    auto *window = new QObject;
    int calls = 0;
    event.add(window, [&calls](int) { ++calls; });
    event.notify(1);
    delete window;
    event.notify(2);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(event.subscriptions().empty());
}

TEST(Event, CancelSilencesAtOnceAndTheNextNotificationDropsIt)
{
    Event<int> event;
    Log log;
    // Filled in further down because it needs the second subscription, which does not exist yet
    // when the first handler is made.
    EventSubscription<int>::Handler cancelSecond;
    const auto first = event.add([&](int value) { cancelSecond(value); });
    const auto second = event.add(logging(log, "second"));
    event.add(logging(log, "third"));
    cancelSecond = [&](int) {
        log.push_back("first");
        second->cancel();
        // Cancelling a second time must change nothing.
        second->cancel();
    };
    event.notify(1);
    // The run walks its snapshot: the cancelled subscription is visited and does nothing.
    EXPECT_EQ(log, (Log{"first", "third"}));
    // Still three entries: the cancelled one is silent but stays listed. The next notification
    // brings the list down to two.
    EXPECT_EQ(event.subscriptions().size(), 3u);
    event.notify(2);
    EXPECT_EQ(event.subscriptions().size(), 2u);
    EXPECT_FALSE(second->isValid());
    EXPECT_TRUE(first->isValid());
}

TEST(Event, SubscriptionsAddedDuringARunCountFromTheNext)
{
    Event<int> event;
    Log log;
    event.add([&](int) {
        // The empty log limits the adding to the first run. That run logs only early; the second
        // logs early and then late.
        if (log.empty())
            event.add(logging(log, "late"));
        log.push_back("early");
    });
    event.notify(1);
    EXPECT_EQ(log, (Log{"early"}));
    event.notify(2);
    EXPECT_EQ(log, (Log{"early", "early", "late"}));
}

// Taking a subscription off a list does not cancel it, so it can go on working in another event.
TEST(Event, RemoveAllLeavesSubscriptionsLive)
{
    Event<int> event;
    Log log;
    const auto subscription = event.add(logging(log, "moved"));
    event.removeAll();
    event.notify(1);
    EXPECT_TRUE(log.empty());

    Event<int> other;
    other.add(subscription);
    other.notify(1);
    EXPECT_EQ(log, (Log{"moved"}));
}

// The copy has its own list, so adding to it leaves the original alone. The subscriptions in both
// lists are the same objects, so one cancel() silences them in both.
TEST(Event, CopiesShareSubscriptionsButNotTheList)
{
    Event<int> original;
    Log log;
    const auto shared = original.add(logging(log, "shared"));
    Event<int> copy = original;
    copy.add(logging(log, "copy only"));
    original.notify(1);
    EXPECT_EQ(log, (Log{"shared"}));

    log.clear();
    shared->cancel();
    copy.notify(1);
    EXPECT_EQ(log, (Log{"copy only"}));
}

TEST(EventSubscription, DisownRemovesEveryEntryOfThatObject)
{
    EventSubscription<int> subscription([](int) {});
    auto object = std::make_shared<int>(1);
    const auto other = std::make_shared<int>(2);
    const std::weak_ptr<int> watch = object;
    subscription.own(object);
    subscription.own(other);
    subscription.own(object);
    subscription.own(object);
    // Of the four entries, three belong to this object and all three go, leaving one.
    subscription.disown(object);
    EXPECT_EQ(subscription.ownedCount(), 1u);
    object.reset();
    EXPECT_TRUE(watch.expired());
    // The pointer is null by now, and disowning null must not touch the remaining entry.
    subscription.disown(object);
    EXPECT_EQ(subscription.ownedCount(), 1u);
}

TEST(EventReference, HoldersShareOneList)
{
    const auto reference = EventReference<int>::make();
    const auto holder = reference;
    Log log;
    holder->add(logging(log, "through the holder"));
    reference->notify(1);
    EXPECT_EQ(log, (Log{"through the holder"}));
}

// The subscription holds the reference and the reference lists the subscription, a deliberate ring
// that keeps both alive without outside help. Each of the three endings has to break it.
TEST(OwningEventReference, SubscriptionKeepsReferenceAndOwnedAliveUntilItEnds)
{
    enum class Ending { Remove, RemoveAll, Cancel };
    for (const auto ending : {Ending::Remove, Ending::RemoveAll, Ending::Cancel}) {
        SCOPED_TRACE(static_cast<int>(ending));
        auto owned = std::make_shared<std::string>("owned");
        auto reference = OwningEventReference<int>::make(owned);
        const std::weak_ptr<std::string> ownedWatch = owned;
        const std::weak_ptr<OwningEventReference<int>> referenceWatch = reference;
        int calls = 0;
        const auto subscription = reference->add([&calls](int) { ++calls; });
        owned.reset();
        reference.reset();
        ASSERT_FALSE(referenceWatch.expired());
        ASSERT_FALSE(ownedWatch.expired());
        referenceWatch.lock()->notify(1);
        EXPECT_EQ(calls, 1);

        switch (ending) {
        case Ending::Remove:
            // The locked pointer keeps the reference alive until the statement ends, although the
            // call lets go of its last other holder.
            referenceWatch.lock()->remove(subscription);
            break;
        case Ending::RemoveAll:
            referenceWatch.lock()->removeAll();
            break;
        case Ending::Cancel:
            subscription->cancel();
            break;
        }
        // The subscription is still held by the case, so ending it must have emptied it, not
        // destroyed it.
        EXPECT_TRUE(referenceWatch.expired());
        EXPECT_TRUE(ownedWatch.expired());
    }
}

// Without an owned object no ring is formed: the subscription owns nothing, and the reference goes
// with its last holder.
TEST(OwningEventReference, WithoutOwnedItKeepsNothingAlive)
{
    auto reference = OwningEventReference<int>::make();
    const std::weak_ptr<OwningEventReference<int>> watch = reference;
    const auto subscription = reference->add([](int) {});
    EXPECT_EQ(subscription->ownedCount(), 0u);
    reference.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(OwningEventReference, NotificationAfterTheOwnerHasGoneReleasesIt)
{
    auto owned = std::make_shared<int>(7);
    const std::weak_ptr<int> ownedWatch = owned;
    auto reference = OwningEventReference<int>::make(std::move(owned));
    const std::weak_ptr<OwningEventReference<int>> watch = reference;
    auto owner = std::make_shared<int>(0);
    reference->add(owner, [](int) {});
    reference.reset();
    owner.reset();
    // The owner's end alone releases nothing; it is noticed only when the next notification runs.
    ASSERT_FALSE(watch.expired());

    watch.lock()->notify(1);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(ownedWatch.expired());
}
