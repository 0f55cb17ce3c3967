#pragma once

namespace tarnwick {

/// The value of an observable before and after one assignment.
template<class T>
struct ValueChange {
    T oldValue;
    T newValue;

    friend bool operator==(const ValueChange &, const ValueChange &) = default;
};

} // namespace tarnwick
