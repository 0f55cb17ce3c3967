#include "formerfolders.h"

#include <platform/standardfolders.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QtDebug>

using namespace Qt::StringLiterals;

namespace tarnwick {

void gatherFormerFolders()
{
    const QString name = QCoreApplication::applicationName();
    const struct {
        QStandardPaths::StandardLocation shared;
        QStandardPaths::StandardLocation own;
        QStringList formerNames;
    } places[] = {
        // The settings, the master data and the plug-ins were kept under the publisher's name
        // too, and the backups of converted documents under a name in small letters.
        {QStandardPaths::GenericDataLocation,
         QStandardPaths::AppDataLocation,
         {u"Brevandor/"_s + name, name.toLower()}},
        {QStandardPaths::GenericConfigLocation,
         QStandardPaths::AppConfigLocation,
         {u"Brevandor/"_s + name}},
        {QStandardPaths::GenericCacheLocation,
         QStandardPaths::CacheLocation,
         {u"Brevandor/"_s + name}},
    };
    for (const auto &place : places) {
        const QString shared = QStandardPaths::writableLocation(place.shared);
        const QString own = QStandardPaths::writableLocation(place.own);
        if (shared.isEmpty() || own.isEmpty())
            continue;
        for (const QString &formerName : place.formerNames) {
            const QString former = QDir(shared).filePath(formerName);
            if (QDir::cleanPath(former) == QDir::cleanPath(own))
                continue;
            if (!platform::StandardFolders::gather(former, own))
                qWarning().noquote() << "Some of" << former << "could not be moved to" << own
                                     << "and stays where it is.";
        }
    }
    // The hand-over socket's folder of earlier versions, empty once they ended.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty())
        QDir(cache).rmdir(u"tarnwick-runtime"_s);
}

} // namespace tarnwick
