#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace tarnwick {

/// The bank's institution identification in a Swiss IBAN: the five characters after the country
/// code and the check digits, blanks ignored; nothing for fewer than 10 characters.
std::optional<QString> iid(const QString &iban);

/// \a text read as a decimal integer: an optional sign and ASCII digits, nothing else (no
/// blanks); none otherwise and when it does not fit in 64 bits.
std::optional<qint64> decimalInteger(QStringView text);

/// A clearing number (as `iid` cuts it out) read as a decimal integer; none when it is no
/// number or does not fit in 32 bits.
std::optional<qint32> clearingNumber(QStringView clearingID);

} // namespace tarnwick
