#pragma once

namespace tarnwick {

/// Starts noticing when the program asks its windows to close because it quits (the quit
/// command, a termination signal), as against the user closing one window. Call on the main
/// thread once a window that may refuse to close exists; later calls do nothing.
void watchApplicationQuit();
/// True while the program asks its windows to close on its way out.
bool isApplicationQuitting();

} // namespace tarnwick
