#pragma once

#include "predicate.h"

#include <QString>
#include <QVariantList>

#include <optional>

namespace tarnwick::platform {

class ObjectContext;

namespace predicatesql {

/// A predicate as SQL over the entity's table aliased "t": joins, a condition that is always 0
/// or 1 (never NULL), and the values to bind to its parameters in order.
struct Selection {
    QString joins;
    QString where;
    QVariantList bindings;
};

/// No selection when part of the predicate can only be judged in memory (computed keys,
/// ANY/ALL, comparisons of two key paths, key paths through to-manys, variant attributes).
std::optional<Selection> translate(const EntityDescription &entity, const Predicate &predicate,
                                   const ObjectContext *context);

/// Checks every key path of the predicate against the entity; the unknown key, if any.
std::optional<QString> unknownKey(const EntityDescription &entity, const Predicate &predicate);
/// Whether the key path names properties (or computed keys) of the entity.
bool isKnownKeyPath(const EntityDescription &entity, const QStringList &path);

} // namespace predicatesql
} // namespace tarnwick::platform
