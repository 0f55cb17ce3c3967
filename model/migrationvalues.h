#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace tarnwick::migrationvalues {

/// Values read by key during a migration, where a value of an unexpected kind counts as absent.

/// A whole number that fits 32 bits, else none.
std::optional<qint32> int32(const QVariant &value);
/// A truth value; anything else is false.
bool boolean(const QVariant &value);
/// A text; anything else is empty.
QString text(const QVariant &value);

} // namespace tarnwick::migrationvalues
