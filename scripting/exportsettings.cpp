#include "exportsettings.h"

#include "script.h"

#include <platform/standardfolders.h>
#include <platform/userdefaults.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString storedText(const QString &key)
{
    return platform::UserDefaults::standard().value<QString>(key).value_or(QString());
}

} // namespace

QString scriptExportDirectory()
{
    const QString stored = storedText(exportKeys::scriptExportDirectory);
    if (!stored.isEmpty())
        return stored;
    return platform::StandardFolders::downloads().value_or(QString());
}

QString scriptExportTemplate()
{
    const QString stored = storedText(exportKeys::scriptExportTemplate);
    if (!stored.isEmpty())
        return stored;
    return u"Tarnwick "_s + u"${YEAR}"_s + u"-"_s + u"${MONTH}"_s + u"-"_s + u"${DAY}"_s +
           u".txt"_s;
}

std::optional<QString> scriptPath()
{
    return scriptPath(Script::builtInScripts());
}

std::optional<QString> scriptPath(const QList<Script> &builtInScripts)
{
    const QString stored = storedText(exportKeys::scriptPath);
    if (!stored.isEmpty())
        return stored;
    if (builtInScripts.isEmpty())
        return std::nullopt;
    return builtInScripts.first().path();
}

bool displayOpenDialogBeforeExporting()
{
    return platform::UserDefaults::standard()
        .value<bool>(exportKeys::displayOpenDialogBeforeExporting)
        .value_or(false);
}

} // namespace tarnwick
