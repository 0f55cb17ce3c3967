#pragma once

#include <QDateTime>
#include <QString>

namespace tarnwick {

// The date texts templates may ask of any date, in the current locale and time zone.

/// Short date, no time: "31.03.24" in de_CH.
QString printableShortDate(const QDateTime &date);
/// Medium date, no time: "31.03.2024" in de_CH.
QString printableMediumDate(const QDateTime &date);
/// Short date and short time: "31.03.24, 10:15" in de_CH.
QString printableShortDateTime(const QDateTime &date);
/// Medium date and short time: "31.03.2024, 10:15" in de_CH.
QString printableMediumDateTime(const QDateTime &date);

} // namespace tarnwick
