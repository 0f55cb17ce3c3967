#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

/// The country of \a postalCode in the master data, "CH" when it is not there, there is none, or
/// the master data is not open.
QString countryForPostalCode(const std::optional<QString> &postalCode);

} // namespace tarnwick
