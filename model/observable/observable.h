#pragma once

#include "eventreference.h"
#include "observableroles.h"
#include "valuechange.h"

#include <memory>
#include <utility>

namespace tarnwick {

/// A value that announces every assignment: once before it is stored and once after.
///
/// Nothing is compared, so assigning an equal value notifies too and `T` needs no
/// `operator==`. The two events are objects: copies of an `Observable` share them, so an
/// assignment through any copy reaches the subscribers of all, until `detachEvents` parts them.
/// The events are made on first use, from the thread that owns the value.
template<class T>
class Observable {
public:
    using ValueType = T;
    using Change = ValueChange<T>;
    using ChangeEvent = EventReference<Change>;

    explicit Observable(T value = T())
        : m_value(std::move(value))
    {}
    // A copy shares the events, so they are made before it takes them.
    Observable(const Observable &other)
        : m_beforeChange(other.beforeChange())
        , m_afterChange(other.afterChange())
        , m_value(other.m_value)
    {}
    Observable &operator=(const Observable &other)
    {
        if (this != &other) {
            m_beforeChange = other.beforeChange();
            m_afterChange = other.afterChange();
            m_value = other.m_value;
        }
        return *this;
    }
    Observable(Observable &&) = default;
    Observable &operator=(Observable &&) = default;
    ~Observable() = default;

    const T &value() const { return m_value; }

    /// While `beforeChange` runs, `value()` reads the old value; while `afterChange` runs, the
    /// new one. Both events receive the same change.
    void setValue(T newValue)
    {
        // Without events nobody subscribed and no copy shares them: nobody to tell.
        if (!m_afterChange) {
            m_value = std::move(newValue);
            return;
        }
        const Change change{m_value, std::move(newValue)};
        // Held locally: a handler may drop the last other holder of an event.
        const auto before = m_beforeChange;
        const auto after = m_afterChange;
        before->notify(change);
        m_value = change.newValue;
        after->notify(change);
    }

    /// Lets `change` edit a copy of the value, then assigns the copy: one pair of notifications,
    /// whose old value is the value before the edit.
    template<class F>
    void modifyValue(F &&change)
    {
        T copy = m_value;
        std::forward<F>(change)(copy);
        setValue(std::move(copy));
    }

    std::shared_ptr<ChangeEvent> beforeChange() const
    {
        makeEvents();
        return m_beforeChange;
    }
    std::shared_ptr<ChangeEvent> afterChange() const
    {
        makeEvents();
        return m_afterChange;
    }

    /// Gives this copy events of its own: empty ones, or ones that start with the current
    /// subscribers (the same subscription objects).
    void detachEvents(ClearingSubscriptions clearing)
    {
        const bool keep = clearing == ClearingSubscriptions::No && m_afterChange;
        m_beforeChange = keep ? ChangeEvent::make(m_beforeChange->event()) : nullptr;
        m_afterChange = keep ? ChangeEvent::make(m_afterChange->event()) : nullptr;
    }

private:
    // Most values are never watched (a model filled only to be judged has dozens): their
    // events are made when first asked for, together, so that either both exist or neither.
    void makeEvents() const
    {
        if (m_afterChange)
            return;
        m_beforeChange = ChangeEvent::make();
        m_afterChange = ChangeEvent::make();
    }

    mutable std::shared_ptr<ChangeEvent> m_beforeChange;
    mutable std::shared_ptr<ChangeEvent> m_afterChange;
    T m_value;
};

} // namespace tarnwick
