#pragma once

#include <QString>

namespace tarnwick {

/// The user's medium date style as a display format of Qt's date editors, so that a date being
/// edited reads as the dates shown elsewhere.
QString mediumDateEditFormat();

/// \a icuPattern in the display-format letters of Qt's date editors: years, months, days and
/// week days; quoted text is kept, other fields are dropped.
QString dateEditFormat(const QString &icuPattern);

} // namespace tarnwick
