#pragma once

#include "storemodel.h"

#include <QString>

namespace tarnwick::platform {

/// The terms after "ORDER BY" that give a to-many's targets in their stored order, for a query
/// that names the target table `t` and, for a join table, the join table `j`. The load of one
/// object's list and the load of many objects' lists at once order by these, so that both give
/// every list in the same order.
QString toManyOrderTerms(const PropertyDescription &property);

} // namespace tarnwick::platform
