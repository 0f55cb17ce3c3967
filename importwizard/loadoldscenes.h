#pragma once

namespace tarnwick {

/// Registers the factories of the wizard's screens with the scene table and makes the routers
/// show them; the program does it once at start.
void registerLoadOldScenes();

} // namespace tarnwick
