#include "qttranslations.h"

#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QLibraryInfo>

using namespace Qt::StringLiterals;

namespace tarnwick {

std::unique_ptr<QTranslator> installQtTranslations(const QStringList &uiLanguages)
{
    // Qt's source texts are English: an English table needs no translation.
    const QString language = LocalizedStrings::tableLanguage(uiLanguages);
    if (language == u"en"_s)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(u"qtbase_"_s + language,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

} // namespace tarnwick
