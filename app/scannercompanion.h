#pragma once

#include <QProcess>
#include <QString>

#include <chrono>
#include <optional>

namespace tarnwick {

/// The scanner companion program the start launches and the quit ends. The companion stays this
/// program's child until it is collected, so its process id cannot pass to another process while
/// it is held here: only the process this program started is ever ended, never one found by its
/// id, name or path.
class ScannerCompanion {
public:
    ScannerCompanion();
    ~ScannerCompanion();
    ScannerCompanion(const ScannerCompanion &) = delete;
    ScannerCompanion &operator=(const ScannerCompanion &) = delete;

    /// Starts the program at `path`; its process id, or none when it did not start, the path is
    /// empty or a companion started by this object still runs.
    std::optional<qint64> launch(const QString &path);
    /// Asks the companion to end, and ends it by force when it is still there after `grace`.
    /// Returns whether it is gone; a companion that ended on its own is not signalled.
    bool end(std::chrono::milliseconds grace);
    bool isRunning();

private:
    QProcess m_process;
};

} // namespace tarnwick
