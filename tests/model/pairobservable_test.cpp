#include <model/observable/observable.h>
#include <model/observable/observablereference.h>
#include <model/observable/pairobservable.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tarnwick;

namespace {

using IntPair = std::pair<int, int>;

struct Seen {
    std::string kind;
    IntPair oldValue;
    IntPair newValue;
    IntPair read;

    friend bool operator==(const Seen &, const Seen &) = default;
};

template<class P>
void watch(const std::shared_ptr<P> &pairObservable, std::vector<Seen> &seen)
{
    const P *observed = pairObservable.get();
    pairObservable->beforeChange()->add([&seen, observed](const ValueChange<IntPair> &change) {
        seen.push_back({"before", change.oldValue, change.newValue, observed->value()});
    });
    pairObservable->afterChange()->add([&seen, observed](const ValueChange<IntPair> &change) {
        seen.push_back({"after", change.oldValue, change.newValue, observed->value()});
    });
}

} // namespace

TEST(PairObservable, AnnouncesAChangeOfEitherBase)
{
    Observable<int> first(1);
    const auto second = ObservableReference<int>::make(10);
    const auto both = pair(first, second);
    EXPECT_EQ(both->value(), IntPair(1, 10));
    std::vector<Seen> seen;
    watch(both, seen);

    first.setValue(2);
    second->setValue(20);
    EXPECT_EQ(seen, (std::vector<Seen>{{"before", {1, 10}, {2, 10}, {1, 10}},
                                       {"after", {1, 10}, {2, 10}, {2, 10}},
                                       {"before", {2, 10}, {2, 20}, {2, 10}},
                                       {"after", {2, 10}, {2, 20}, {2, 20}}}));
}

TEST(PairObservable, BasesSharingEventsGiveTwoPairsOfNotificationsFirstBaseFirst)
{
    Observable<int> number(1);
    const auto both = pair(number, number);
    std::vector<Seen> seen;
    watch(both, seen);
    number.setValue(5);
    EXPECT_EQ(seen, (std::vector<Seen>{{"before", {1, 1}, {5, 1}, {1, 1}},
                                       {"before", {1, 1}, {1, 5}, {1, 1}},
                                       {"after", {1, 1}, {5, 1}, {5, 1}},
                                       {"after", {5, 1}, {5, 5}, {5, 5}}}));
}

TEST(PairObservable, KeepsItsBasesAndLeavesTheirListsOnceGone)
{
    auto first = ObservableReference<int>::make(1);
    const std::weak_ptr<ObservableReference<int>> firstWatch = first;
    Observable<int> second(2);
    auto both = pair(first, second);
    first.reset();
    EXPECT_FALSE(firstWatch.expired());

    both.reset();
    EXPECT_TRUE(firstWatch.expired());
    second.setValue(3);
    EXPECT_TRUE(second.beforeChange()->event().subscriptions().empty());
    EXPECT_TRUE(second.afterChange()->event().subscriptions().empty());
}

TEST(PairObservable, PairReleasedDuringTheRunForwardsNothing)
{
    Observable<int> first(1);
    std::shared_ptr<PairObservable<Observable<int>, Observable<int>>> both;
    first.afterChange()->add([&both](const ValueChange<int> &) { both.reset(); });
    both = pair(first, Observable<int>(2));
    const std::weak_ptr<PairObservable<Observable<int>, Observable<int>>> bothWatch = both;
    int announced = 0;
    both->afterChange()->add([&announced](const ValueChange<IntPair> &) { ++announced; });
    first.setValue(3);
    EXPECT_TRUE(bothWatch.expired());
    EXPECT_EQ(announced, 0);
}
