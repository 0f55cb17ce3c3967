#pragma once

#include "observable.h"
#include "observableproxy.h"

#include <memory>
#include <utility>

namespace tarnwick {

/// A writable observable object: it stores an `Observable` and raises its changes through the
/// events of its proxy part, so holders share one value and one list of subscribers.
template<class T>
class ObservableReference final : public ObservableProxy<T, Observable<T>> {
public:
    using Base = ObservableProxy<T, Observable<T>>;

    static std::shared_ptr<ObservableReference> make(T value = T())
    {
        std::shared_ptr<ObservableReference> reference(new ObservableReference(std::move(value)));
        // A copy of the storage shares its events, which is all the proxy part needs.
        reference->follow(Observable<T>(reference->m_storage));
        return reference;
    }

    T value() const override { return m_storage.value(); }
    void setValue(T value) { m_storage.setValue(std::move(value)); }
    template<class F>
    void modifyValue(F &&change)
    {
        m_storage.modifyValue(std::forward<F>(change));
    }

private:
    explicit ObservableReference(T value)
        : Base(value)
        , m_storage(std::move(value))
    {}

    Observable<T> m_storage;
};

} // namespace tarnwick
