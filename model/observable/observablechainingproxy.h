#pragma once

#include "eventsubscription.h"
#include "observableroles.h"
#include "owningeventreference.h"
#include "valuechange.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tarnwick {

namespace detail {

template<class R>
struct ChainTarget {
    using Type = R;
};

template<class G>
struct ChainTarget<std::optional<G>> {
    using Type = G;
};

/// A path that may give nothing, made from one that gives an optional or always a target.
template<class Argument, class Path>
auto optionalPath(Path path)
{
    using Result = std::invoke_result_t<Path &, const Argument &>;
    using Target = typename ChainTarget<Result>::Type;
    return [path = std::move(path)](const Argument &value) -> std::optional<Target> {
        auto target = path(value);
        // An object target given as a null pointer is no target either.
        if constexpr (requires { target == nullptr; }) {
            if (target == nullptr)
                return std::nullopt;
        }
        return target;
    };
}

} // namespace detail

/// Follows a path from the value of a base observable to a target observable and announces the
/// target's value as its own, whether the base moves the path elsewhere or the target changes.
///
/// The proxy holds its events weakly and each event holds the proxy, so nothing but its holders
/// and the subscriptions listed on its events keeps it alive. Its own subscriptions on the base
/// and the target have it as weakly held owner.
template<ObservableHandle B, ObservableHandle G>
class ObservableChainingProxy final
    : public std::enable_shared_from_this<ObservableChainingProxy<B, G>> {
public:
    using BaseValue = ObservedValue<B>;
    using TargetValue = ObservedValue<G>;
    using ValueType = std::optional<TargetValue>;
    using Change = ValueChange<ValueType>;
    using ChangeEvent = OwningEventReference<Change>;
    using Path = std::function<std::optional<G>(const BaseValue &)>;

    static std::shared_ptr<ObservableChainingProxy> make(B base, Path path)
    {
        std::shared_ptr<ObservableChainingProxy> proxy(
            new ObservableChainingProxy(std::move(base), std::move(path)));
        proxy->follow();
        return proxy;
    }

    ObservableChainingProxy(const ObservableChainingProxy &) = delete;
    ObservableChainingProxy &operator=(const ObservableChainingProxy &) = delete;

    /// The target's value, or nothing when the path gives no target for the base's value.
    ValueType value() const { return targetValue(m_baseValue); }

    std::shared_ptr<ChangeEvent> beforeChange() const { return event(m_beforeChange); }
    std::shared_ptr<ChangeEvent> afterChange() const { return event(m_afterChange); }

    Change changeFromTarget(const ValueChange<TargetValue> &fromTarget) const
    {
        return {ValueType(fromTarget.oldValue), ValueType(fromTarget.newValue)};
    }

    /// The values of the targets the path gives for the old and the new base value.
    Change changeFromBase(const ValueChange<BaseValue> &fromBase) const
    {
        return {targetValue(fromBase.oldValue), targetValue(fromBase.newValue)};
    }

    /// The next level: a chain whose base is this proxy and whose path gives nothing for a
    /// missing value. `path` gives a target or an optional one.
    template<class NextPath>
    auto chain(NextPath path)
    {
        auto next = detail::optionalPath<TargetValue>(std::move(path));
        using Next = typename decltype(next(std::declval<const TargetValue &>()))::value_type;
        using Proxy = ObservableChainingProxy<std::shared_ptr<ObservableChainingProxy>, Next>;
        return Proxy::make(this->shared_from_this(),
                           [next = std::move(next)](const ValueType &value) -> std::optional<Next> {
                               if (!value)
                                   return std::nullopt;
                               return next(*value);
                           });
    }

private:
    using TargetSubscription = EventSubscription<ValueChange<TargetValue>>;

    ObservableChainingProxy(B base, Path path)
        : m_base(std::move(base))
        , m_baseValue(observableOf(m_base).value())
        , m_path(detail::optionalPath<BaseValue>(std::move(path)))
    {}

    std::shared_ptr<ChangeEvent> event(std::weak_ptr<ChangeEvent> &slot) const
    {
        if (auto existing = slot.lock())
            return existing;
        auto made = ChangeEvent::make(this->shared_from_this());
        slot = made;
        return made;
    }

    ValueType targetValue(const BaseValue &baseValue) const
    {
        if (const auto target = m_path(baseValue))
            return ValueType(observableOf(*target).value());
        return std::nullopt;
    }

    void follow()
    {
        // Every handler reaches the proxy weakly: it may go during the very run that calls it,
        // after the run has checked the owners.
        const std::weak_ptr<ObservableChainingProxy> self = this->weak_from_this();
        m_forwardBefore =
            TargetSubscription::make(self, [self](const ValueChange<TargetValue> &change) {
                if (const auto proxy = self.lock())
                    proxy->beforeChange()->notify(proxy->changeFromTarget(change));
            });
        m_forwardAfter =
            TargetSubscription::make(self, [self](const ValueChange<TargetValue> &change) {
                if (const auto proxy = self.lock())
                    proxy->afterChange()->notify(proxy->changeFromTarget(change));
            });
        const auto &base = observableOf(m_base);
        base.beforeChange()->add(self, [self](const ValueChange<BaseValue> &change) {
            if (const auto proxy = self.lock())
                proxy->leaveTarget(change);
        });
        base.afterChange()->add(self, [self](const ValueChange<BaseValue> &change) {
            if (const auto proxy = self.lock())
                proxy->enterTarget(change);
        });
        if (const auto target = m_path(m_baseValue))
            attach(*target);
    }

    void leaveTarget(const ValueChange<BaseValue> &change)
    {
        if (const auto target = m_path(change.oldValue)) {
            observableOf(*target).beforeChange()->remove(m_forwardBefore);
            observableOf(*target).afterChange()->remove(m_forwardAfter);
        }
        beforeChange()->notify(changeFromBase(change));
    }

    void enterTarget(const ValueChange<BaseValue> &change)
    {
        m_baseValue = change.newValue;
        afterChange()->notify(changeFromBase(change));
        if (const auto target = m_path(change.newValue))
            attach(*target);
    }

    void attach(const G &target)
    {
        observableOf(target).beforeChange()->add(m_forwardBefore);
        observableOf(target).afterChange()->add(m_forwardAfter);
    }

    mutable std::weak_ptr<ChangeEvent> m_beforeChange;
    mutable std::weak_ptr<ChangeEvent> m_afterChange;
    B m_base;
    // The base's value as last announced: a value base is a copy, whose own value never moves.
    BaseValue m_baseValue;
    Path m_path;
    std::shared_ptr<TargetSubscription> m_forwardBefore;
    std::shared_ptr<TargetSubscription> m_forwardAfter;
};

} // namespace tarnwick
