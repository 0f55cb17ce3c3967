#include "scannercompanion.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

std::optional<qint64> ScannerCompanion::launch(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    qint64 processId = 0;
    if (!QProcess::startDetached(path, {}, QString(), &processId) || processId <= 0)
        return std::nullopt;
    return processId;
}

bool ScannerCompanion::isRunning(qint64 processId)
{
    if (processId <= 0)
        return false;
    const auto pid = static_cast<pid_t>(processId);
    // A child of ours that has ended is collected here so that it does not look alive.
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
        return false;
    if (::kill(pid, 0) != 0)
        return false;
    // An ended process that nobody has collected yet is gone for us.
    QFile stat(u"/proc/%1/stat"_s.arg(processId));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close >= 0 && close + 2 < line.size() && line[close + 2] == 'Z')
            return false;
    }
    return true;
}

bool ScannerCompanion::end(qint64 processId, std::chrono::milliseconds grace)
{
    if (!isRunning(processId))
        return true;
    const auto pid = static_cast<pid_t>(processId);
    ::kill(pid, SIGTERM);
    QDeadlineTimer deadline(grace);
    while (!deadline.hasExpired()) {
        if (!isRunning(processId))
            return true;
        QThread::msleep(20);
    }
    ::kill(pid, SIGKILL);
    return !isRunning(processId);
}

} // namespace tarnwick
