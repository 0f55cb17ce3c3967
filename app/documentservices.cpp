#include "documentservices.h"

#include <model/documentmodel.h>
#include <platform/standardfolders.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tarnwick {

DocumentServices DocumentServices::system()
{
    DocumentServices services;
    services.runAlert = [](const AlertDescription &description) {
        const std::unique_ptr<QMessageBox> alert = makeAlert(description);
        return runModalAlert(*alert);
    };
    services.revealFile = [](const QString &path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    };
    services.repair = [](const QString &folder, const QString &name, const QString &corruptName,
                         Repaired finished) {
        // The recovery reads the whole file, which may take long: the window stays usable, and
        // the answer comes back to this thread.
        QThread *thread = QThread::create([=] {
            // Made anew from the document model: nothing of the damaged file's own SQL survives.
            auto repaired =
                platform::StoreRepair::repair(folder, name, corruptName, documentModel());
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [finished, repaired] {
                    if (finished)
                        finished(repaired);
                },
                Qt::QueuedConnection);
        });
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    };
    services.documentsFolder = [] { return platform::StandardFolders::documents(); };
    return services;
}

} // namespace tarnwick
