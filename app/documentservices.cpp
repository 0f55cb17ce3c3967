#include "documentservices.h"

#include <platform/standardfolders.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tarnwick {

DocumentServices DocumentServices::system()
{
    DocumentServices services;
    services.runAlert = [](const AlertDescription &description) {
        const std::unique_ptr<QMessageBox> alert = description.makeAlert();
        return AlertDescription::runModal(*alert);
    };
    services.revealFile = [](const QString &path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    };
    services.launch = [](const QString &program, const QStringList &arguments, Finished finished) {
        // An argument list, never a command line: file names reach the script as they are.
        auto *process = new QProcess(QCoreApplication::instance());
        process->setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::finished, process,
                         [process, finished](int exitCode, QProcess::ExitStatus status) {
                             const QString errors =
                                 QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
                             process->deleteLater();
                             if (finished)
                                 finished(status == QProcess::NormalExit ? exitCode : -1, errors);
                         });
        process->start(program, arguments);
        if (!process->waitForStarted()) {
            delete process;
            return false;
        }
        return true;
    };
    services.documentsFolder = [] { return platform::StandardFolders::documents(); };
    services.repairScriptPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(u"sqlite_repair.sh"_s);
    return services;
}

} // namespace tarnwick
