#pragma once

#include "predicate.h"

namespace tarnwick::platform::predicateparser {

/// Reads a predicate format string; see `Predicate::parse`.
Expected<Predicate, StoreError> parse(const QString &format, const QVariantList &arguments);

} // namespace tarnwick::platform::predicateparser
