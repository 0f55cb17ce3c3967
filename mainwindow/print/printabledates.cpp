/*
 * Formats dates for templates by passing them to the model's formatter of the matching style.
 * Validity is not checked here; templateValue drops invalid dates beforehand.
 */
#include "printabledates.h"

#include <model/dateformatters.h>

namespace tarnwick {

QString printableShortDate(const QDateTime &date)
{
    return shortDateFormatter().string(date);
}

QString printableMediumDate(const QDateTime &date)
{
    return mediumDateFormatter().string(date);
}

QString printableShortDateTime(const QDateTime &date)
{
    return shortDateTimeFormatter().string(date);
}

QString printableMediumDateTime(const QDateTime &date)
{
    return mediumDateTimeFormatter().string(date);
}

} // namespace tarnwick
