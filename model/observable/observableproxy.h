#pragma once

#include "eventreference.h"
#include "observableroles.h"
#include "valuechange.h"

#include <memory>
#include <utility>

namespace tarnwick {

/// A read-only object that mirrors another observable and raises the changes as its own.
///
/// It never holds its source. Its two forwarding subscriptions live in the source's events with
/// the proxy as weakly held owner, so once the proxy is released the source's next notification
/// drops them without running them.
template<class V, ObservableHandle S>
class ObservableProxy : public std::enable_shared_from_this<ObservableProxy<V, S>> {
public:
    using ValueType = V;
    using Change = ValueChange<V>;
    using ChangeEvent = EventReference<Change>;

    /// The subscriptions are made once the proxy is owned, so that they can refer to it weakly.
    static std::shared_ptr<ObservableProxy> make(const S &source)
    {
        std::shared_ptr<ObservableProxy> proxy(new ObservableProxy(observableOf(source).value()));
        proxy->follow(source);
        return proxy;
    }

    ObservableProxy(const ObservableProxy &) = delete;
    ObservableProxy &operator=(const ObservableProxy &) = delete;
    virtual ~ObservableProxy() = default;

    /// The last value seen from the source.
    virtual V value() const { return m_value; }

    std::shared_ptr<ChangeEvent> beforeChange() const { return m_beforeChange; }
    std::shared_ptr<ChangeEvent> afterChange() const { return m_afterChange; }

protected:
    explicit ObservableProxy(V value)
        : m_beforeChange(ChangeEvent::make())
        , m_afterChange(ChangeEvent::make())
        , m_value(std::move(value))
    {}

    void follow(const S &source)
    {
        const auto &observable = observableOf(source);
        const std::weak_ptr<ObservableProxy> self = this->weak_from_this();
        // The handlers reach the proxy weakly too: it may go during the very run that calls them,
        // after the run has checked the owners.
        observable.beforeChange()->add(self, [self](const Change &change) {
            if (const auto proxy = self.lock())
                proxy->m_beforeChange->notify(change);
        });
        observable.afterChange()->add(self, [self](const Change &change) {
            if (const auto proxy = self.lock()) {
                proxy->m_value = change.newValue;
                proxy->m_afterChange->notify(change);
            }
        });
    }

private:
    std::shared_ptr<ChangeEvent> m_beforeChange;
    std::shared_ptr<ChangeEvent> m_afterChange;
    V m_value;
};

/// A proxy that mirrors a copy of `observable` (for an object, the object itself).
template<ObservableHandle H>
std::shared_ptr<ObservableProxy<ObservedValue<H>, H>> proxy(const H &observable)
{
    return ObservableProxy<ObservedValue<H>, H>::make(observable);
}

} // namespace tarnwick
