#pragma once

#include "event.h"
#include "subscriptionowner.h"

#include <QtGlobal>

#include <memory>
#include <utility>

namespace tarnwick {

/// An `Event` held in an object, so that every holder sees the same subscriber list.
///
/// While it notifies, a handler must not subscribe to, unsubscribe from, empty or notify the
/// same event reference (a debug assertion catches it); cancelling a subscription is fine.
template<class T>
class EventReference : public std::enable_shared_from_this<EventReference<T>> {
public:
    using ValueType = T;
    using Subscription = EventSubscription<T>;
    using SubscriptionPointer = std::shared_ptr<Subscription>;
    using Handler = typename Subscription::Handler;

    static std::shared_ptr<EventReference> make(Event<T> event = {})
    {
        return std::shared_ptr<EventReference>(new EventReference(std::move(event)));
    }

    EventReference(const EventReference &) = delete;
    EventReference &operator=(const EventReference &) = delete;
    virtual ~EventReference() = default;

    const Event<T> &event() const { return m_event; }
    void setEvent(Event<T> event)
    {
        assertNotNotifying();
        m_event = std::move(event);
    }

    void notify(const T &value)
    {
        assertNotNotifying();
        // A handler may release the last holder of this reference (a subscription it owned).
        const auto self = this->weak_from_this().lock();
        ++m_notifying;
        m_event.notify(value);
        --m_notifying;
    }

    virtual SubscriptionPointer add(SubscriptionPointer subscription)
    {
        assertNotNotifying();
        return m_event.add(std::move(subscription));
    }
    virtual SubscriptionPointer add(Handler handler)
    {
        assertNotNotifying();
        return m_event.add(std::move(handler));
    }
    virtual void remove(const SubscriptionPointer &subscription)
    {
        assertNotNotifying();
        m_event.remove(subscription);
    }
    virtual void removeAll()
    {
        assertNotNotifying();
        m_event.removeAll();
    }
    virtual SubscriptionPointer add(SubscriptionOwner owner, Handler handler)
    {
        assertNotNotifying();
        return m_event.add(std::move(owner), std::move(handler));
    }

protected:
    explicit EventReference(Event<T> event)
        : m_event(std::move(event))
    {}

    void assertNotNotifying() const
    {
        Q_ASSERT_X(m_notifying == 0, "EventReference", "changed or notified from its own handler");
    }

private:
    Event<T> m_event;
    int m_notifying = 0;
};

} // namespace tarnwick
