#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <variant>

namespace tarnwick {

/// The object a subscription lives for, held weakly: a `std::shared_ptr` (or `std::weak_ptr`)
/// owner or a `QObject`, such as a window that watches a status while it is open.
class SubscriptionOwner {
public:
    template<class U>
    SubscriptionOwner(const std::shared_ptr<U> &owner)
        : m_owner(std::weak_ptr<const void>(owner))
    {}
    template<class U>
    SubscriptionOwner(const std::weak_ptr<U> &owner)
        : m_owner(std::weak_ptr<const void>(owner))
    {}
    SubscriptionOwner(const QObject *owner)
        : m_owner(QPointer<QObject>(const_cast<QObject *>(owner)))
    {}

    /// False once the owner is gone; an empty owner counts as gone.
    bool isAlive() const
    {
        if (const auto *object = std::get_if<QPointer<QObject>>(&m_owner))
            return !object->isNull();
        return !std::get<std::weak_ptr<const void>>(m_owner).expired();
    }

private:
    std::variant<std::weak_ptr<const void>, QPointer<QObject>> m_owner;
};

} // namespace tarnwick
