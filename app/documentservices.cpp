#include "documentservices.h"

#include <model/documentmodel.h>
#include <model/migrationmanager.h>
#include <platform/standardfolders.h>
#include <platform/store/persistentstore.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The model of the version the file says it is of, among those the program converts from; the
// current one when it says nothing the program knows.
std::shared_ptr<const platform::ManagedObjectModel> modelOf(const QString &path)
{
    const auto metadata = platform::PersistentStore::readMetadata(path);
    if (metadata) {
        for (const auto &model : MigrationManager::Registry::shipped().models) {
            if (model->name() == metadata->modelName &&
                model->versionHash() == metadata->versionHash)
                return model;
        }
    }
    return documentModel();
}

} // namespace

DocumentServices DocumentServices::system()
{
    DocumentServices services;
    services.runAlert = [](const AlertDescription &description) {
        const std::unique_ptr<QMessageBox> alert = makeAlert(description);
        return runModalAlert(*alert);
    };
    services.runDismissibleAlert = [](const AlertDescription &description,
                                      const std::function<void(std::function<void()>)> &shown) {
        const std::unique_ptr<QMessageBox> alert = makeAlert(description);
        if (shown)
            shown([alert = QPointer<QMessageBox>(alert.get())] {
                if (alert)
                    alert->done(-1);
            });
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
            const RepairResult repaired = platform::StoreRepair::repair(
                folder, name, corruptName, modelOf(QDir(folder).filePath(name)));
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
