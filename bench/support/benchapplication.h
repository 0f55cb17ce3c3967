#pragma once

namespace tarnwick::bench {

/// Makes the benchmark's QCoreApplication, named `programName`, unless one is running: contexts
/// are QObjects that post their change notifications to an event loop.
void ensureApplication(const char *programName);

} // namespace tarnwick::bench
