#include "supportfolder.h"

#include <platform/standardfolders.h>

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace tarnwick {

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

} // namespace tarnwick
