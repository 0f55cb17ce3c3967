#include <model/observable/observable.h>
#include <model/observable/observablechainingproxy.h>
#include <model/observable/observableconveniences.h>
#include <model/observable/observableproxy.h>
#include <model/observable/observablereference.h>
#include <model/observable/observableroles.h>
#include <model/observable/owningeventreference.h>
#include <model/observable/pairobservable.h>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;
using namespace Qt::StringLiterals;

// The roles each kind of observable and event plays.
static_assert(UnownableEvent<Event<int>> && !OwnableEvent<Event<int>>);
static_assert(OwnableEvent<EventReference<int>> && OwnableEvent<OwningEventReference<int>>);
static_assert(UnownableObservable<Observable<int>> && !OwnableObservable<Observable<int>>);
static_assert(WritableObservable<ObservableReference<int>> &&
              OwnableObservable<ObservableReference<int>> &&
              !UnownableObservable<ObservableReference<int>>);
static_assert(OwnableObservable<ObservableProxy<int, Observable<int>>> &&
              !WritableObservable<ObservableProxy<int, Observable<int>>>);
static_assert(OwnableObservable<PairObservable<Observable<int>, Observable<int>>>);
static_assert(OwnableObservable<ObservableChainingProxy<Observable<int>, Observable<int>>>);

namespace {

/// A value type without `operator==`: assignments must notify without comparing.
struct Opaque {
    int number = 0;
};

/// What the handlers of one observable saw: per notification its kind, the change, and the
/// value read from the observable while it ran.
struct Seen {
    std::string kind;
    int oldValue;
    int newValue;
    int read;

    friend bool operator==(const Seen &, const Seen &) = default;
};

template<class Read, class O>
void watch(const O &observable, std::vector<Seen> &seen, Read read)
{
    observable.beforeChange()->add([&seen, read](const ValueChange<int> &change) {
        seen.push_back({"before", change.oldValue, change.newValue, read()});
    });
    observable.afterChange()->add([&seen, read](const ValueChange<int> &change) {
        seen.push_back({"after", change.oldValue, change.newValue, read()});
    });
}

} // namespace

TEST(Observable, EveryAssignmentNotifiesBeforeAndAfterEvenForAnEqualValue)
{
    Observable<int> number(1);
    std::vector<Seen> seen;
    watch(number, seen, [&number] { return number.value(); });
    number.setValue(2);
    number.setValue(2);
    EXPECT_EQ(
        seen,
        (std::vector<Seen>{
            {"before", 1, 2, 1}, {"after", 1, 2, 2}, {"before", 2, 2, 2}, {"after", 2, 2, 2}}));
}

TEST(Observable, NeedsNoComparableValue)
{
    Observable<Opaque> opaque(Opaque{1});
    std::vector<int> after;
    opaque.afterChange()->add([&after](const ValueChange<Opaque> &change) {
        after.push_back(change.oldValue.number);
        after.push_back(change.newValue.number);
    });
    opaque.setValue(Opaque{1});
    EXPECT_EQ(after, (std::vector<int>{1, 1}));
}

TEST(Observable, InPlaceChangeRaisesOnePair)
{
    Observable<QStringList> names(QStringList{u"Anna"_s});
    int before = 0;
    std::vector<ValueChange<QStringList>> after;
    names.beforeChange()->add([&before](const ValueChange<QStringList> &) { ++before; });
    names.afterChange()->add(
        [&after](const ValueChange<QStringList> &change) { after.push_back(change); });
    names.modifyValue([](QStringList &list) {
        list.append(u"Beat"_s);
        list.append(u"Carla"_s);
    });
    EXPECT_EQ(before, 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].oldValue, QStringList{u"Anna"_s});
    EXPECT_EQ(after[0].newValue, (QStringList{u"Anna"_s, u"Beat"_s, u"Carla"_s}));
}

TEST(Observable, CopiesShareSubscribersUntilDetached)
{
    Observable<int> original(0);
    int toOriginal = 0;
    original.afterChange()->add([&toOriginal](const ValueChange<int> &) { ++toOriginal; });
    Observable<int> copy = original;
    copy.setValue(1);
    EXPECT_EQ(toOriginal, 1);
    EXPECT_EQ(original.value(), 0);

    // Cleared: the detached copy notifies nobody, and its new subscribers hear only it.
    copy.detachEvents(ClearingSubscriptions::Yes);
    int toCopy = 0;
    copy.afterChange()->add([&toCopy](const ValueChange<int> &) { ++toCopy; });
    copy.setValue(2);
    EXPECT_EQ(toOriginal, 1);
    original.setValue(3);
    EXPECT_EQ(toCopy, 1);
    EXPECT_EQ(toOriginal, 2);
}

TEST(Observable, CopiesMadeBeforeAnySubscriberStillShare)
{
    // The events are made on first use: a copy taken while nobody listened must still share
    // them with the original, whichever side subscribes and whichever side assigns.
    Observable<int> original(0);
    Observable<int> copy = original;
    Observable<int> assigned;
    assigned = copy;
    int heard = 0;
    copy.afterChange()->add([&heard](const ValueChange<int> &) { ++heard; });
    original.setValue(1);
    assigned.setValue(2);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(copy.value(), 0);
}

TEST(Observable, DetachingWithoutClearingKeepsCurrentSubscribersOnBoth)
{
    Observable<int> original(0);
    int shared = 0;
    original.afterChange()->add([&shared](const ValueChange<int> &) { ++shared; });
    Observable<int> copy = original;
    copy.detachEvents(ClearingSubscriptions::No);
    copy.setValue(1);
    original.setValue(2);
    EXPECT_EQ(shared, 2);

    int late = 0;
    copy.afterChange()->add([&late](const ValueChange<int> &) { ++late; });
    original.setValue(3);
    EXPECT_EQ(late, 0);
}

TEST(ObservableProxy, MirrorsItsSource)
{
    Observable<int> source(1);
    const auto mirror = proxy(source);
    EXPECT_EQ(mirror->value(), 1);
    std::vector<Seen> seen;
    watch(*mirror, seen, [&mirror] { return mirror->value(); });
    source.setValue(2);
    EXPECT_EQ(seen, (std::vector<Seen>{{"before", 1, 2, 1}, {"after", 1, 2, 2}}));
}

TEST(ObservableProxy, ReleasedProxyStopsForwardingAndLeavesTheSourceLists)
{
    Observable<int> source(1);
    auto mirror = proxy(source);
    const std::weak_ptr<ObservableProxy<int, Observable<int>>> watchMirror = mirror;
    int forwarded = 0;
    mirror->afterChange()->add([&forwarded](const ValueChange<int> &) { ++forwarded; });
    EXPECT_EQ(source.afterChange()->event().subscriptions().size(), 1u);

    mirror.reset();
    EXPECT_TRUE(watchMirror.expired());
    source.setValue(2);
    EXPECT_EQ(forwarded, 0);
    EXPECT_TRUE(source.beforeChange()->event().subscriptions().empty());
    EXPECT_TRUE(source.afterChange()->event().subscriptions().empty());
}

TEST(ObservableProxy, ProxyReleasedDuringTheRunForwardsNothing)
{
    Observable<int> source(1);
    std::shared_ptr<ObservableProxy<int, Observable<int>>> mirror;
    // Subscribed before the proxy, so it runs first, after the run has checked every owner.
    source.beforeChange()->add([&mirror](const ValueChange<int> &) { mirror.reset(); });
    mirror = proxy(source);
    const std::weak_ptr<ObservableProxy<int, Observable<int>>> watchMirror = mirror;
    source.setValue(2);
    EXPECT_TRUE(watchMirror.expired());
    EXPECT_EQ(source.value(), 2);
    EXPECT_EQ(source.afterChange()->event().subscriptions().size(), 0u);
}

TEST(ObservableReference, ReportsTheAssignmentAndReadsTheNewValue)
{
    const auto status = ObservableReference<int>::make(1);
    EXPECT_EQ(status->value(), 1);
    std::vector<Seen> seen;
    watch(*status, seen, [&status] { return status->value(); });
    status->setValue(5);
    status->modifyValue([](int &value) { value += 1; });
    EXPECT_EQ(
        seen,
        (std::vector<Seen>{
            {"before", 1, 5, 1}, {"after", 1, 5, 5}, {"before", 5, 6, 5}, {"after", 5, 6, 6}}));
}

TEST(ObservableReference, WatcherWindowIsNotKeptAliveBySubscribing)
{
    const auto status = ObservableReference<QString>::make(u"idle"_s);
    auto *window = new QObject;
    QStringList shown;
    status->afterChange()->add(
        window, [&shown](const ValueChange<QString> &change) { shown.append(change.newValue); });
    status->setValue(u"loading"_s);
    delete window;
    status->setValue(u"done"_s);
    EXPECT_EQ(shown, QStringList{u"loading"_s});
    EXPECT_TRUE(status->afterChange()->event().subscriptions().empty());
}

TEST(ObservableConveniences, SubscribeAssignAndRemove)
{
    Observable<int> number(1);
    const auto reference = ObservableReference<int>::make(10);
    std::vector<int> seen;
    const auto after = onAfterChange(
        number, [&seen](const ValueChange<int> &change) { seen.push_back(-change.newValue); });
    onChange(reference, [&seen](int oldValue, int newValue) {
        seen.push_back(oldValue);
        seen.push_back(newValue);
    });
    onNewValue(number.beforeChange(), [&seen](int newValue) { seen.push_back(newValue * 100); });

    setValue(number, 2);
    setValue(reference, 20);
    removeAfterChange(number, after);
    setValue(number, 3);
    EXPECT_EQ(seen, (std::vector<int>{200, -2, 10, 20, 300}));
}
