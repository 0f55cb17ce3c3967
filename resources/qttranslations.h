#pragma once

#include <QStringList>
#include <QTranslator>

#include <memory>

namespace tarnwick {

/// Installs Qt's own translations (standard buttons, the file and print dialogs, context menus)
/// in the language that the strings table is shown in for \a uiLanguages, so that no dialog
/// mixes languages. They stay installed while the returned translator lives; none is returned
/// for English or when the system has no translation of that language.
std::unique_ptr<QTranslator> installQtTranslations(const QStringList &uiLanguages);

} // namespace tarnwick
