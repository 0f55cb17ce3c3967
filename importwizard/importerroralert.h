#pragma once

#include <import/importerror.h>

#include <ui/alertdescription.h>

namespace tarnwick {

/// The alert made from an import's failure: a warning with the description as its title.
AlertDescription alertOf(const ImportError &error);

} // namespace tarnwick
