#include "zrbconversion.h"

#include <platform/store/objectcontext.h>
#include <rules/masterdatacontext.h>
#include <rules/masterdatalookups.h>

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString cutToCharacters(const QString &text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++characters == limit)
            return finder.position() < text.size() ? text.left(finder.position()) : text;
    }
    return text;
}

std::optional<QString> cutToCharacters(const std::optional<QString> &text, qsizetype limit)
{
    return text ? std::optional<QString>(cutToCharacters(*text, limit)) : std::nullopt;
}

QString countryForPostalCode(const std::optional<QString> &postalCode)
{
    platform::ObjectContext *masterData = masterDataViewContext();
    if (!postalCode || !masterData)
        return u"CH"_s;
    std::optional<QString> country;
    masterData->performAndWait([&] { country = countryCode(*postalCode, *masterData); });
    return country && !country->isEmpty() ? *country : u"CH"_s;
}

} // namespace tarnwick
