#pragma once

#include <memory>

namespace tarnwick {

class LoadOldNavigationViewController;

/// A new import wizard, not yet shown: the frame with the choice of the source as its first
/// screen.
std::unique_ptr<LoadOldNavigationViewController> makeImportWizard();

/// Opens the import wizard in a window of its own, which ends with its import or when the user
/// closes it.
LoadOldNavigationViewController *showImportWizard();

} // namespace tarnwick
