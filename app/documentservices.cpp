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
    services.launch = [](const QString &program, const QStringList &arguments) {
        // An argument list, never a command line: file names reach the script as they are.
        return QProcess::startDetached(program, arguments);
    };
    services.documentsFolder = [] { return platform::StandardFolders::documents(); };
    services.repairScriptPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(u"sqlite_repair.sh"_s);
    return services;
}

} // namespace tarnwick
