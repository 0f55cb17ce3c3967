#pragma once

#include "eventreference.h"
#include "observableroles.h"
#include "valuechange.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace tarnwick {

namespace detail {

template<class X>
struct ChangeEventOf {
    static auto get(const X &observable) { return observableOf(observable).afterChange(); }
};

template<class T>
struct ChangeEventOf<std::shared_ptr<EventReference<ValueChange<T>>>> {
    static auto get(const std::shared_ptr<EventReference<ValueChange<T>>> &event) { return event; }
};

template<class X>
using ChangeEventPayload =
    typename decltype(ChangeEventOf<X>::get(std::declval<const X &>()))::element_type::ValueType;

} // namespace detail

/// Assigns `value` to a value observable, or to the object a pointer names.
template<class H, class V>
void setValue(H &observable, V &&value)
{
    if constexpr (requires { observable->setValue(std::forward<V>(value)); })
        observable->setValue(std::forward<V>(value));
    else
        observable.setValue(std::forward<V>(value));
}

template<ObservableHandle H, class F>
auto onAfterChange(const H &observable, F &&handler)
{
    return observableOf(observable).afterChange()->add(std::forward<F>(handler));
}

/// Subscribes to the after-change event of an observable, or to the given change event, a
/// handler of the old and the new value.
template<class X, class F>
auto onChange(const X &observableOrEvent, F handler)
{
    using Change = detail::ChangeEventPayload<X>;
    return detail::ChangeEventOf<X>::get(observableOrEvent)
        ->add([handler = std::move(handler)](const Change &change) {
            handler(change.oldValue, change.newValue);
        });
}

/// The same, with a handler of the new value only.
template<class X, class F>
auto onNewValue(const X &observableOrEvent, F handler)
{
    using Change = detail::ChangeEventPayload<X>;
    return detail::ChangeEventOf<X>::get(observableOrEvent)
        ->add([handler = std::move(handler)](const Change &change) { handler(change.newValue); });
}

template<ObservableHandle H, class S>
void removeAfterChange(const H &observable, const S &subscription)
{
    observableOf(observable).afterChange()->remove(subscription);
}

} // namespace tarnwick
