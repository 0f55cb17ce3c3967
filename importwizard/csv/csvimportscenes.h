#pragma once

namespace tarnwick {

/// Registers the screens that follow the options in the CSV import window with the scene
/// table; the window itself is registered with the other windows of a document.
void registerCSVImportScenes();

} // namespace tarnwick
