#include <model/observable/observable.h>
#include <model/observable/observablechainingbase.h>
#include <model/observable/observablechainingproxy.h>
#include <model/observable/observablereference.h>

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

using Name = ObservableReference<QString>;
using MaybeName = std::optional<QString>;

struct Seen {
    bool before;
    MaybeName oldValue;
    MaybeName newValue;

    friend bool operator==(const Seen &, const Seen &) = default;
};

/// A selector 1 or 2 leading to one of two names, anything else to none.
class ChainingProxyTest : public ::testing::Test {
protected:
    auto makeChain()
    {
        return ObservableChainingBase<Observable<int>>{selector}.chain(
            [first = first, second = second](int index) -> std::shared_ptr<Name> {
                if (index == 1)
                    return first;
                if (index == 2)
                    return second;
                return nullptr;
            });
    }

    /// Records what the chain announces. The subscriptions keep the chain alive, as every
    /// subscription on its events does, until the test ends them.
    template<class P>
    void watch(const std::shared_ptr<P> &chain, std::vector<Seen> &seen)
    {
        m_subscriptions.push_back(
            chain->beforeChange()->add([&seen](const ValueChange<MaybeName> &change) {
                seen.push_back({true, change.oldValue, change.newValue});
            }));
        m_subscriptions.push_back(
            chain->afterChange()->add([&seen](const ValueChange<MaybeName> &change) {
                seen.push_back({false, change.oldValue, change.newValue});
            }));
    }

    void stopWatching()
    {
        for (const auto &subscription : m_subscriptions)
            subscription->cancel();
    }

    void TearDown() override { stopWatching(); }

    Observable<int> selector{1};
    std::shared_ptr<Name> first = Name::make(u"Anna"_s);
    std::shared_ptr<Name> second = Name::make(u"Beat"_s);

private:
    std::vector<std::shared_ptr<EventSubscription<ValueChange<MaybeName>>>> m_subscriptions;
};

} // namespace

TEST_F(ChainingProxyTest, AnnouncesAssignmentsToTheCurrentTarget)
{
    const auto chain = makeChain();
    EXPECT_EQ(chain->value(), MaybeName(u"Anna"_s));
    std::vector<Seen> seen;
    watch(chain, seen);
    first->setValue(u"Anja"_s);
    EXPECT_EQ(seen,
              (std::vector<Seen>{{true, u"Anna"_s, u"Anja"_s}, {false, u"Anna"_s, u"Anja"_s}}));
}

TEST_F(ChainingProxyTest, RetargetingAnnouncesBothTargetsThenFollowsOnlyTheNew)
{
    const auto chain = makeChain();
    std::vector<Seen> seen;
    watch(chain, seen);
    selector.setValue(2);
    EXPECT_EQ(seen,
              (std::vector<Seen>{{true, u"Anna"_s, u"Beat"_s}, {false, u"Anna"_s, u"Beat"_s}}));
    EXPECT_EQ(chain->value(), MaybeName(u"Beat"_s));

    seen.clear();
    first->setValue(u"Anja"_s);
    EXPECT_TRUE(seen.empty());
    second->setValue(u"Bea"_s);
    EXPECT_EQ(seen, (std::vector<Seen>{{true, u"Beat"_s, u"Bea"_s}, {false, u"Beat"_s, u"Bea"_s}}));
}

TEST_F(ChainingProxyTest, PathGivingNothingReadsNone)
{
    const auto chain = makeChain();
    std::vector<Seen> seen;
    watch(chain, seen);
    selector.setValue(0);
    EXPECT_EQ(chain->value(), std::nullopt);
    first->setValue(u"Anja"_s);
    selector.setValue(1);
    EXPECT_EQ(seen, (std::vector<Seen>{{true, u"Anna"_s, std::nullopt},
                                       {false, u"Anna"_s, std::nullopt},
                                       {true, std::nullopt, u"Anja"_s},
                                       {false, std::nullopt, u"Anja"_s}}));
}

TEST_F(ChainingProxyTest, ChainNobodyHoldsGoesAtOnce)
{
    auto chain = makeChain();
    const std::weak_ptr watchChain = chain;
    chain.reset();
    EXPECT_TRUE(watchChain.expired());
    selector.setValue(2);
    first->setValue(u"Anja"_s);
    EXPECT_TRUE(selector.afterChange()->event().subscriptions().empty());
    EXPECT_TRUE(first->afterChange()->event().subscriptions().empty());
}

TEST_F(ChainingProxyTest, OwnerlessSubscriberKeepsTheChainUntilItEnds)
{
    enum class Ending { Remove, Cancel };
    for (const auto ending : {Ending::Remove, Ending::Cancel}) {
        SCOPED_TRACE(static_cast<int>(ending));
        auto chain = makeChain();
        const std::weak_ptr watchChain = chain;
        int announced = 0;
        const auto subscription = chain->afterChange()->add(
            [&announced](const ValueChange<MaybeName> &) { ++announced; });
        chain.reset();
        ASSERT_FALSE(watchChain.expired());
        first->setValue(u"Anja"_s);
        EXPECT_EQ(announced, 1);

        switch (ending) {
        case Ending::Remove:
            watchChain.lock()->afterChange()->remove(subscription);
            break;
        case Ending::Cancel:
            subscription->cancel();
            break;
        }
        EXPECT_TRUE(watchChain.expired());
    }
}

TEST_F(ChainingProxyTest, SubscriberWithAnOwnerKeepsTheChainUntilTheNextNotificationAfterIt)
{
    auto chain = makeChain();
    const std::weak_ptr watchChain = chain;
    auto owner = std::make_shared<int>(0);
    chain->afterChange()->add(owner, [](const ValueChange<MaybeName> &) {});
    chain.reset();
    owner.reset();
    ASSERT_FALSE(watchChain.expired());
    first->setValue(u"Anja"_s);
    EXPECT_TRUE(watchChain.expired());
}

TEST_F(ChainingProxyTest, ChainReleasedDuringTheRunAnnouncesNothing)
{
    std::shared_ptr<ObservableChainingProxy<Observable<int>, std::shared_ptr<Name>>> chain;
    selector.beforeChange()->add([&chain](const ValueChange<int> &) { chain.reset(); });
    chain = makeChain();
    const std::weak_ptr watchChain = chain;
    selector.setValue(2);
    EXPECT_TRUE(watchChain.expired());
    second->setValue(u"Bea"_s);
    EXPECT_TRUE(second->afterChange()->event().subscriptions().empty());
}

TEST_F(ChainingProxyTest, ChainsOfChainsFollowEveryLevel)
{
    using Account = ObservableReference<std::shared_ptr<Name>>;
    const auto account = Account::make(first);
    auto accountChain = ObservableChainingBase<Observable<int>>{selector}.chain(
        [account](int index) -> std::optional<std::shared_ptr<Account>> {
            if (index == 1)
                return account;
            return std::nullopt;
        });
    auto nameChain = accountChain->chain([](const std::shared_ptr<Name> &name) { return name; });
    const std::weak_ptr watchAccountChain = accountChain;
    accountChain.reset();
    EXPECT_EQ(nameChain->value(), MaybeName(u"Anna"_s));

    std::vector<Seen> seen;
    watch(nameChain, seen);
    account->setValue(second);
    second->setValue(u"Bea"_s);
    first->setValue(u"Anja"_s);
    selector.setValue(0);
    EXPECT_EQ(seen, (std::vector<Seen>{{true, u"Anna"_s, u"Beat"_s},
                                       {false, u"Anna"_s, u"Beat"_s},
                                       {true, u"Beat"_s, u"Bea"_s},
                                       {false, u"Beat"_s, u"Bea"_s},
                                       {true, u"Bea"_s, std::nullopt},
                                       {false, u"Bea"_s, std::nullopt}}));

    stopWatching();
    nameChain.reset();
    selector.setValue(1);
    EXPECT_TRUE(watchAccountChain.expired());
}

TEST_F(ChainingProxyTest, InnerLevelGoesAtItsFirstNotificationAfterTheOuterHasGone)
{
    auto inner = makeChain();
    const std::weak_ptr watchInner = inner;
    auto outer = inner->chain([](const QString &) { return Name::make(u"Carla"_s); });
    const std::weak_ptr watchOuter = outer;
    inner.reset();
    outer.reset();
    EXPECT_TRUE(watchOuter.expired());
    // The outer level's subscriptions, still listed on the inner level's events, hold it.
    ASSERT_FALSE(watchInner.expired());
    first->setValue(u"Anja"_s);
    EXPECT_TRUE(watchInner.expired());
}

TEST_F(ChainingProxyTest, NullTargetCountsAsNone)
{
    const auto chain = ObservableChainingProxy<Observable<int>, std::shared_ptr<Name>>::make(
        selector, [](int) { return std::optional(std::shared_ptr<Name>()); });
    EXPECT_EQ(chain->value(), std::nullopt);
    selector.setValue(2);
    EXPECT_EQ(chain->value(), std::nullopt);
}
