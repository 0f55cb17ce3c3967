#pragma once

#include "eventsubscription.h"
#include "subscriptionowner.h"

#include <memory>
#include <utility>
#include <vector>

namespace tarnwick {

/// An ordered list of subscriptions to a payload of type `T`; a value.
/// Copies share the subscription objects but not the list: a change to one copy's list leaves
/// the others alone. The list itself is shared until one copy changes it.
template<class T>
class Event {
public:
    using ValueType = T;
    using Subscription = EventSubscription<T>;
    using SubscriptionPointer = std::shared_ptr<Subscription>;
    using Handler = typename Subscription::Handler;
    using List = std::vector<SubscriptionPointer>;

    /// Drops the subscriptions that are no longer valid, then calls the others in order.
    /// The run walks the list as it stood after the drop: a subscription added or removed by a
    /// handler counts from the next run, and one cancelled earlier in the run does nothing.
    void notify(const T &value)
    {
        if (!m_list || m_list->empty())
            return;
        dropInvalid();
        const std::shared_ptr<const List> snapshot = m_list;
        for (const auto &subscription : *snapshot) {
            if (const auto handler = subscription->handler())
                (*handler)(value);
        }
    }

    SubscriptionPointer add(SubscriptionPointer subscription)
    {
        writableList().push_back(subscription);
        return subscription;
    }
    SubscriptionPointer add(Handler handler) { return add(Subscription::make(std::move(handler))); }
    SubscriptionPointer add(SubscriptionOwner owner, Handler handler)
    {
        return add(Subscription::make(std::move(owner), std::move(handler)));
    }

    /// Takes out the first entry of `subscription` only; it stays live and may be added again.
    void remove(const SubscriptionPointer &subscription)
    {
        if (!m_list)
            return;
        const auto found = std::find(m_list->begin(), m_list->end(), subscription);
        if (found == m_list->end())
            return;
        const auto index = found - m_list->begin();
        auto &list = writableList();
        list.erase(list.begin() + index);
    }

    /// Empties the list without cancelling anything.
    void removeAll() { m_list.reset(); }

    const List &subscriptions() const
    {
        static const List empty;
        return m_list ? *m_list : empty;
    }

private:
    List &writableList()
    {
        if (!m_list)
            m_list = std::make_shared<List>();
        else if (m_list.use_count() > 1)
            m_list = std::make_shared<List>(*m_list);
        return *m_list;
    }

    void dropInvalid()
    {
        // Held locally: cancelling releases owned objects, whose destructors may reach this list.
        const std::shared_ptr<const List> current = m_list;
        std::shared_ptr<List> kept;
        for (std::size_t i = 0; i < current->size(); ++i) {
            const auto &subscription = (*current)[i];
            const bool valid = subscription->isValid();
            if (!valid && !kept)
                kept = std::make_shared<List>(current->begin(), current->begin() + i);
            else if (valid && kept)
                kept->push_back(subscription);
        }
        if (kept)
            m_list = std::move(kept);
    }

    std::shared_ptr<List> m_list;
};

} // namespace tarnwick
