#pragma once

#include "eventreference.h"

#include <memory>
#include <utility>

namespace tarnwick {

/// An event reference that keeps `owned` alive through every subscription made on it.
///
/// With `owned` set, each subscription added here owns this reference, and the reference owns
/// `owned`: the cycle lasts until the subscription is removed here, removed by `removeAll()`,
/// cancelled, or dropped as invalid by a notification.
template<class T>
class OwningEventReference final : public EventReference<T> {
public:
    using Base = EventReference<T>;
    using typename Base::Handler;
    using typename Base::SubscriptionPointer;

    static std::shared_ptr<OwningEventReference> make(std::shared_ptr<const void> owned = {},
                                                      Event<T> event = {})
    {
        return std::shared_ptr<OwningEventReference>(
            new OwningEventReference(std::move(owned), std::move(event)));
    }

    const std::shared_ptr<const void> &owned() const { return m_owned; }
    void setOwned(std::shared_ptr<const void> owned) { m_owned = std::move(owned); }

    SubscriptionPointer add(SubscriptionPointer subscription) override
    {
        return ownedBy(Base::add(std::move(subscription)));
    }
    SubscriptionPointer add(Handler handler) override
    {
        return ownedBy(Base::add(std::move(handler)));
    }
    SubscriptionPointer add(SubscriptionOwner owner, Handler handler) override
    {
        return ownedBy(Base::add(std::move(owner), std::move(handler)));
    }

    void remove(const SubscriptionPointer &subscription) override
    {
        // The subscription may have been the last holder of this reference.
        const auto self = this->shared_from_this();
        subscription->disown(self);
        Base::remove(subscription);
    }

    void removeAll() override
    {
        const auto self = this->shared_from_this();
        for (const auto &subscription : this->event().subscriptions())
            subscription->disown(self);
        Base::removeAll();
    }

private:
    OwningEventReference(std::shared_ptr<const void> owned, Event<T> event)
        : Base(std::move(event))
        , m_owned(std::move(owned))
    {}

    SubscriptionPointer ownedBy(SubscriptionPointer subscription)
    {
        if (m_owned)
            subscription->own(this->shared_from_this());
        return subscription;
    }

    std::shared_ptr<const void> m_owned;
};

} // namespace tarnwick
