#pragma once

#include "event.h"
#include "eventreference.h"
#include "valuechange.h"

#include <concepts>
#include <memory>
#include <type_traits>

namespace tarnwick {

/// Whether `detachEvents` keeps the current subscribers on the detached copy.
enum class ClearingSubscriptions { No, Yes };

/// Anything that can be notified and subscribed to.
template<class E>
concept AnyEvent = requires(E &event, const typename E::ValueType &value,
                            typename E::SubscriptionPointer subscription,
                            typename E::Handler handler, SubscriptionOwner owner)
{
    event.notify(value);
    {
        event.add(subscription)
        } -> std::same_as<typename E::SubscriptionPointer>;
    {
        event.add(handler)
        } -> std::same_as<typename E::SubscriptionPointer>;
    event.remove(subscription);
    event.removeAll();
    {
        event.add(owner, handler)
        } -> std::same_as<typename E::SubscriptionPointer>;
};

/// An event that is a value, which no subscription can keep alive.
template<class E>
concept UnownableEvent = AnyEvent<E> && std::copyable<E>;

/// An event that is an object, which a subscription can keep alive.
template<class E>
concept OwnableEvent = AnyEvent<E> && std::derived_from<E, EventReference<typename E::ValueType>>;

template<class T>
using ChangeEventPointer = std::shared_ptr<EventReference<ValueChange<T>>>;

/// A value with a before-change and an after-change event.
template<class O>
concept AnyObservable = requires(const O &observable)
{
    typename O::ValueType;
    {
        observable.value()
        } -> std::convertible_to<typename O::ValueType>;
    {
        observable.beforeChange()
        } -> std::convertible_to<ChangeEventPointer<typename O::ValueType>>;
    {
        observable.afterChange()
        } -> std::convertible_to<ChangeEventPointer<typename O::ValueType>>;
};

template<class O>
concept WritableObservable = AnyObservable<O> &&
    requires(O &observable, const typename O::ValueType &value)
{
    observable.setValue(value);
};

/// A writable observable that is a value: its copies share events until detached.
template<class O>
concept UnownableObservable = WritableObservable<O> && requires(O &observable)
{
    observable.detachEvents(ClearingSubscriptions::Yes);
};

/// An observable that is an object, held through `std::shared_ptr`.
template<class O>
concept OwnableObservable = AnyObservable<O> && requires(const O &observable)
{
    observable.weak_from_this();
};

namespace detail {

template<class H>
struct ObservableHandle {
    using Observable = H;
    static const H &get(const H &handle) { return handle; }
};

template<class O>
struct ObservableHandle<std::shared_ptr<O>> {
    using Observable = O;
    static O &get(const std::shared_ptr<O> &handle) { return *handle; }
};

} // namespace detail

/// How derived observables hold their sources: a value observable as a copy, an object
/// observable as a `std::shared_ptr` to it.
template<class H>
concept ObservableHandle = AnyObservable<typename detail::ObservableHandle<H>::Observable>;

/// The observable a handle stands for.
template<ObservableHandle H>
decltype(auto) observableOf(const H &handle)
{
    return detail::ObservableHandle<H>::get(handle);
}

/// The type of the value a handle's observable holds.
template<ObservableHandle H>
using ObservedValue = typename detail::ObservableHandle<H>::Observable::ValueType;

} // namespace tarnwick
