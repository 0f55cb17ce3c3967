#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tarnwick::platform::keypath {

/// What a list keeps of its elements that have no value for a key. A predicate keeps them as
/// nil, so that it selects in memory what its SQL selects; an object's value leaves them out.
enum class Missing { Kept, LeftOut };

/// The value of \a key of \a base: an object's value for the key; for a list, "@count" its
/// length, any other key the elements' values in order, lists among them flattened. Nothing for
/// any other value.
QVariant valueForKey(const QVariant &base, const QString &key, Missing missing);

/// Follows \a keys from position \a from on, starting at \a current; nothing once a step gives
/// nothing.
QVariant valueForKeys(QVariant current, const QStringList &keys, qsizetype from, Missing missing);

} // namespace tarnwick::platform::keypath
