#include "addresstexts.h"

#include "dateformatters.h"

#include <QHash>
#include <QList>
#include <QTextBoundaryFinder>

#include <unicode/uloc.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QList<QStringView> graphemes(const QString &text)
{
    QList<QStringView> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result.append(QStringView(text).mid(start, end - start));
        start = end;
    }
    return result;
}

bool isRegionCode(const QString &code)
{
    if (code.size() != 2)
        return false;
    for (const QChar c : code) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    }
    return true;
}

std::optional<QString> regionName(const QByteArray &region, const QByteArray &localeId)
{
    const QByteArray probe = "und_" + region;
    QString name(128, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayCountry(probe.constData(), localeId.constData(),
                                                  reinterpret_cast<UChar *>(name.data()),
                                                  static_cast<int32_t>(name.size()), &status);
    if (U_FAILURE(status) || length <= 0)
        return std::nullopt;
    name.resize(length);
    // ICU answers an unknown region with its code; the locale knows no name for it then.
    if (name == QString::fromLatin1(region))
        return std::nullopt;
    return name;
}

} // namespace

QString codeAndCity(const std::optional<QString> &postalCode, const std::optional<QString> &city)
{
    const QString code = postalCode.value_or(QString());
    const QString town = city.value_or(QString());
    if (!code.isEmpty() && !town.isEmpty())
        return code + u' ' + town;
    return code + town;
}

std::optional<QString> countryDisplayName(const QString &countryCode, const QByteArray &locale)
{
    if (!isRegionCode(countryCode))
        return std::nullopt;
    const QByteArray region = countryCode.toUpper().toLatin1();
    const QByteArray localeId = locale.isEmpty() ? currentLocaleId() : locale;
    // Every address's search text names its country, and the countries of a document are a
    // handful: ICU opened its region tables for each one, a fifth of saving an import. The
    // names of a locale never change while the program runs, so each thread keeps those it
    // asked for (at most every region of every locale used, a few thousand short texts).
    thread_local QHash<QByteArray, std::optional<QString>> known;
    const QByteArray key = localeId + '|' + region;
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    std::optional<QString> name = regionName(region, localeId);
    known.insert(key, name);
    return name;
}

QString leftPadding(const QString &text, qsizetype length, const QString &pad, qsizetype startIndex)
{
    qsizetype count = graphemes(text).size();
    const QList<QStringView> padCharacters = graphemes(pad);
    if (count >= length || padCharacters.isEmpty())
        return text;
    qsizetype i = startIndex > padCharacters.size() || startIndex < 0 ? 0 : startIndex;
    i %= padCharacters.size();
    QString result = text;
    while (count < length) {
        result.prepend(padCharacters.at(i));
        ++count;
        i = (i + 1) % padCharacters.size();
    }
    return result;
}

QString truncated(const QString &text, qsizetype length)
{
    if (length <= 0)
        return {};
    const QList<QStringView> characters = graphemes(text);
    if (characters.size() <= length)
        return text;
    const QStringView last = characters.at(length - 1);
    return text.left(last.data() - text.constData() + last.size());
}

} // namespace tarnwick
