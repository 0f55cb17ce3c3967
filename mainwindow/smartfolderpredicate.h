#pragma once

#include <platform/store/predicate.h>

namespace tarnwick {

class SmartFolder;

/// The payments a stored smart folder shows, worked out now (relative dates count from
/// today): its conditions joined by AND (all) or OR (any), kept out of the trash unless one
/// condition asks for a status.
platform::Predicate smartFolderPredicate(const SmartFolder &folder);

} // namespace tarnwick
