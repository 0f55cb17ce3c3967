#include "scannercompanion.h"

namespace tarnwick {

ScannerCompanion::ScannerCompanion()
{
    // Nobody reads the companion's output: a full pipe would stop it.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
}

// A companion still running when this goes is ended by QProcess, as the quit would end it.
ScannerCompanion::~ScannerCompanion() = default;

std::optional<qint64> ScannerCompanion::launch(const QString &path)
{
    if (path.isEmpty() || isRunning())
        return std::nullopt;
    m_process.setProgram(path);
    m_process.setArguments({});
    m_process.start(QIODevice::NotOpen);
    if (!m_process.waitForStarted() || m_process.processId() <= 0)
        return std::nullopt;
    return m_process.processId();
}

bool ScannerCompanion::isRunning()
{
    if (m_process.state() != QProcess::Running)
        return false;
    // Collects a companion that has ended, so that its state is current.
    m_process.waitForFinished(0);
    return m_process.state() == QProcess::Running;
}

bool ScannerCompanion::end(std::chrono::milliseconds grace)
{
    if (!isRunning())
        return true;
    // Until QProcess collects the child its id stays with it, so these signals reach no other
    // process even when the companion has just ended.
    m_process.terminate();
    if (m_process.waitForFinished(static_cast<int>(grace.count())))
        return true;
    m_process.kill();
    return m_process.waitForFinished(1000) || m_process.state() == QProcess::NotRunning;
}

} // namespace tarnwick
