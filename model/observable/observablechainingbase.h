#pragma once

#include "observablechainingproxy.h"
#include "observableroles.h"

#include <memory>
#include <optional>
#include <utility>

namespace tarnwick {

/// The start of a chain: `chain()` makes the first `ObservableChainingProxy` from `base`.
template<ObservableHandle B>
struct ObservableChainingBase {
    B base;

    /// `path` leads from a value of the base to a target observable, or to an optional one.
    template<class Path>
    auto chain(Path path) const
    {
        auto optional = detail::optionalPath<ObservedValue<B>>(std::move(path));
        using Target =
            typename decltype(optional(std::declval<const ObservedValue<B> &>()))::value_type;
        return ObservableChainingProxy<B, Target>::make(base, std::move(optional));
    }
};

} // namespace tarnwick
