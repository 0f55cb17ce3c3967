#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tarnwick {

class Script;

/// Where the defaults keep how an export script passes a payment order's file on.
namespace exportKeys {
inline const QString scriptExportDirectory = QStringLiteral("script_exportDirectory");
inline const QString scriptExportTemplate = QStringLiteral("script_exportTemplate");
inline const QString scriptPath = QStringLiteral("script_path");
inline const QString displayOpenDialogBeforeExporting =
    QStringLiteral("displayOpenDialogBeforeExporting");
} // namespace exportKeys

/// The folder the export goes to: the stored one, else the user's Downloads folder, else "".
QString scriptExportDirectory();

/// The file-name template of the export, its date wildcards as their texts: the stored one,
/// else "Tarnwick ${YEAR}-${MONTH}-${DAY}.txt".
QString scriptExportTemplate();

/// The export script's file: the stored path, else the first of \a builtInScripts; none
/// without either. Empty texts count as none stored.
std::optional<QString> scriptPath();
std::optional<QString> scriptPath(const QList<Script> &builtInScripts);

/// Whether the export asks for its destination first; off when not stored.
bool displayOpenDialogBeforeExporting();

} // namespace tarnwick
