#pragma once

#include "eventreference.h"
#include "observableroles.h"
#include "valuechange.h"

#include <memory>
#include <utility>

namespace tarnwick {

/// Two observables presented as one observable pair, announcing a change of either.
///
/// The pair keeps both bases alive; their events hold its four subscriptions, with the pair as
/// weakly held owner, until their first notification after the pair has gone.
template<ObservableHandle F, ObservableHandle S>
class PairObservable final : public std::enable_shared_from_this<PairObservable<F, S>> {
public:
    using FirstValue = ObservedValue<F>;
    using SecondValue = ObservedValue<S>;
    using ValueType = std::pair<FirstValue, SecondValue>;
    using Change = ValueChange<ValueType>;
    using ChangeEvent = EventReference<Change>;

    static std::shared_ptr<PairObservable> make(F base1, S base2)
    {
        std::shared_ptr<PairObservable> pair(
            new PairObservable(std::move(base1), std::move(base2)));
        pair->follow();
        return pair;
    }

    PairObservable(const PairObservable &) = delete;
    PairObservable &operator=(const PairObservable &) = delete;

    ValueType value() const { return {m_first, m_second}; }
    const FirstValue &first() const { return m_first; }
    const SecondValue &second() const { return m_second; }

    std::shared_ptr<ChangeEvent> beforeChange() const { return m_beforeChange; }
    std::shared_ptr<ChangeEvent> afterChange() const { return m_afterChange; }

private:
    PairObservable(F base1, S base2)
        : m_beforeChange(ChangeEvent::make())
        , m_afterChange(ChangeEvent::make())
        , m_first(observableOf(base1).value())
        , m_second(observableOf(base2).value())
        , m_base1(std::move(base1))
        , m_base2(std::move(base2))
    {}

    void follow()
    {
        // The handlers reach the pair weakly: it may go during the very run that calls them,
        // after the run has checked the owners.
        const std::weak_ptr<PairObservable> self = this->weak_from_this();
        const auto &base1 = observableOf(m_base1);
        const auto &base2 = observableOf(m_base2);
        base1.beforeChange()->add(self, [self](const ValueChange<FirstValue> &change) {
            if (const auto pair = self.lock())
                pair->m_beforeChange->notify(pair->fromFirst(change));
        });
        base1.afterChange()->add(self, [self](const ValueChange<FirstValue> &change) {
            if (const auto pair = self.lock()) {
                pair->m_first = change.newValue;
                pair->m_afterChange->notify(pair->fromFirst(change));
            }
        });
        base2.beforeChange()->add(self, [self](const ValueChange<SecondValue> &change) {
            if (const auto pair = self.lock())
                pair->m_beforeChange->notify(pair->fromSecond(change));
        });
        base2.afterChange()->add(self, [self](const ValueChange<SecondValue> &change) {
            if (const auto pair = self.lock()) {
                pair->m_second = change.newValue;
                pair->m_afterChange->notify(pair->fromSecond(change));
            }
        });
    }

    Change fromFirst(const ValueChange<FirstValue> &change) const
    {
        return {{change.oldValue, m_second}, {change.newValue, m_second}};
    }
    Change fromSecond(const ValueChange<SecondValue> &change) const
    {
        return {{m_first, change.oldValue}, {m_first, change.newValue}};
    }

    std::shared_ptr<ChangeEvent> m_beforeChange;
    std::shared_ptr<ChangeEvent> m_afterChange;
    FirstValue m_first;
    SecondValue m_second;
    F m_base1;
    S m_base2;
};

/// One observable pair over copies of `first` and `second` (for objects, the objects).
template<ObservableHandle F, ObservableHandle S>
std::shared_ptr<PairObservable<F, S>> pair(const F &first, const S &second)
{
    return PairObservable<F, S>::make(first, second);
}

} // namespace tarnwick
