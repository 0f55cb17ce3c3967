#pragma once

namespace tarnwick {

/// Registers the factories of the wizard's progress and instruction screens with the scene
/// table; the program does it once at start.
void registerLoadOldScenes();

} // namespace tarnwick
