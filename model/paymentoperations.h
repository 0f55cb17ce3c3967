#pragma once

#include <QString>

namespace tarnwick::platform {
class ObjectContext;
}

namespace tarnwick {

class HasInformation;

/// Inserts an object of an entity that carries creation data, with a new info of now and the
/// login name; null for an entity that carries none.
HasInformation *insertNewWithInformation(const QString &entityName,
                                         platform::ObjectContext &context);

} // namespace tarnwick
