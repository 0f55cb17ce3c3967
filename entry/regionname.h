#pragma once

#include <QString>

namespace tarnwick {

/// The name the current locale gives the region of ISO code \a code, empty when it has none.
QString regionName(const QString &code);

} // namespace tarnwick
