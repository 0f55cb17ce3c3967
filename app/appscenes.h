#pragma once

namespace tarnwick {

/// Registers the windows of the start and of the document controller with the scene table: the
/// checks window, the master-data update window and the window shown while a document is
/// converted, and the windows of a document. The program does it once at start.
void registerAppScenes();

} // namespace tarnwick
