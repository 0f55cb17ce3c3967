#include "supportfolder.h"

#include <platform/standardfolders.h>

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString programName()
{
    return u"Tarnwick"_s;
}

QString supportFolderName(const QString &applicationName, const QString &identifier)
{
    if (!applicationName.isEmpty())
        return applicationName;
    if (!identifier.isEmpty())
        return identifier;
    return u"Tarnwick 2"_s;
}

std::optional<QString> applicationSupportFolderURL()
{
    const std::optional<QString> base = platform::StandardFolders::applicationSupport();
    if (!base)
        return std::nullopt;
    const QString name = supportFolderName(QCoreApplication::applicationName(),
                                           QCoreApplication::organizationDomain());
    return QDir(*base).filePath(name);
}

std::optional<QString> notificationRecordFile()
{
    const std::optional<QString> folder = applicationSupportFolderURL();
    if (!folder)
        return std::nullopt;
    return QDir(*folder).filePath(u"notifications.json"_s);
}

} // namespace tarnwick
