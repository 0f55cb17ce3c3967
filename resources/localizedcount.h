#pragma once

#include <QString>

namespace tarnwick {

/// The text of \a key for \a count things: for exactly one, the table's "<key>.one" when it has
/// one ("1 Zahlung"), else the key's own text ("3 Zahlungen").
QString formatCount(const QString &key, qint64 count);

} // namespace tarnwick
