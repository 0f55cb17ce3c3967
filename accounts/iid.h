#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

/// The bank's institution identification in a Swiss IBAN: the five characters after the country
/// code and the check digits, blanks ignored; nothing for fewer than 10 characters.
std::optional<QString> iid(const QString &iban);

} // namespace tarnwick
