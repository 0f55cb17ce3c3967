#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

/// The first \a limit user-perceived characters of \a text.
QString cutToCharacters(const QString &text, qsizetype limit);
std::optional<QString> cutToCharacters(const std::optional<QString> &text, qsizetype limit);

/// The country of \a postalCode in the master data, "CH" when it is not there, there is none, or
/// the master data is not open.
QString countryForPostalCode(const std::optional<QString> &postalCode);

} // namespace tarnwick
