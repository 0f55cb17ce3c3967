#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace tarnwick {

/// The scanner companion program the start launches and the quit ends. Only the process this
/// program started is ever ended, never one found by its name or path.
class ScannerCompanion {
public:
    ScannerCompanion() = delete;

    /// Starts the program at `path` detached; its process id, or none when it did not start or
    /// the path is empty.
    static std::optional<qint64> launch(const QString &path);
    /// Asks the process to end, and ends it by force when it is still there after `grace`.
    /// Returns whether it is gone.
    static bool end(qint64 processId, std::chrono::milliseconds grace);
    static bool isRunning(qint64 processId);
};

} // namespace tarnwick
