#pragma once

#include "subscriptionowner.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarnwick {

/// One handler of an event, with its validity and the objects it keeps alive.
/// Subscriptions are compared by identity; events hold them through `std::shared_ptr`.
template<class T>
class EventSubscription {
public:
    using Handler = std::function<void(const T &)>;

    explicit EventSubscription(Handler handler)
        : m_handler(std::make_shared<const Handler>(std::move(handler)))
    {}
    /// Valid while `owner` exists; the owner is never kept alive by its subscriptions.
    EventSubscription(SubscriptionOwner owner, Handler handler)
        : m_owner(std::move(owner))
        , m_handler(std::make_shared<const Handler>(std::move(handler)))
    {}

    static std::shared_ptr<EventSubscription> make(Handler handler)
    {
        return std::make_shared<EventSubscription>(std::move(handler));
    }
    static std::shared_ptr<EventSubscription> make(SubscriptionOwner owner, Handler handler)
    {
        return std::make_shared<EventSubscription>(std::move(owner), std::move(handler));
    }

    /// Cancels the subscription when its owner has gone.
    bool isValid()
    {
        if (m_cancelled)
            return false;
        if (m_owner && !m_owner->isAlive()) {
            cancel();
            return false;
        }
        return true;
    }

    /// Ends the subscription for good: it never runs again and lets go of what it owned.
    void cancel()
    {
        m_cancelled = true;
        m_owner.reset();
        m_handler.reset();
        // Released last and through a local: an owned object's destructor may reach back here.
        auto owned = std::exchange(m_owned, {});
    }

    /// The handler as it stands now; empty once cancelled. Callers keep the returned pointer
    /// for the length of the call, so a handler that cancels itself does not destroy itself.
    std::shared_ptr<const Handler> handler() const { return m_handler; }

    void own(std::shared_ptr<const void> object) { m_owned.push_back(std::move(object)); }

    /// Removes every entry of `object`, however often it was owned.
    template<class U>
    void disown(const std::shared_ptr<U> &object)
    {
        std::erase_if(m_owned, [&object](const std::shared_ptr<const void> &owned) {
            return !owned.owner_before(object) && !object.owner_before(owned);
        });
    }

    /// How many entries `own()` has added and `disown()` or `cancel()` not removed.
    std::size_t ownedCount() const { return m_owned.size(); }

private:
    std::optional<SubscriptionOwner> m_owner;
    std::shared_ptr<const Handler> m_handler;
    std::vector<std::shared_ptr<const void>> m_owned;
    bool m_cancelled = false;
};

} // namespace tarnwick
