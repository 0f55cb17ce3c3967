#pragma once

#include "yorvel_export.h"

#include <platform/keyedarchive/keyedarchive.h>

namespace yorvel {

/// Adds the rule and rule-item classes and their writers: a rule decodes to
/// `std::shared_ptr<BKRule>`, an item to `std::shared_ptr<BKRuleItem>`. An archived field name
/// that is not on the fixed list becomes an item without a field, which accepts nothing. Package
/// members never get these classes.
YORVEL_EXPORT void addRuleClasses(tarnwick::platform::KeyedClassTable &classes);

} // namespace yorvel
