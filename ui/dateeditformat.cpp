#include "dateeditformat.h"

#include <model/dateformatters.h>

#include <QLocale>

#include <unicode/udat.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// The pattern ICU writes the locale's medium dates with; empty when it cannot say.
QString mediumDatePattern()
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = currentLocaleId();
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_NONE, UDAT_MEDIUM, locale.constData(), nullptr, -1, nullptr, -1, &status),
        &udat_close);
    if (U_FAILURE(status) || !format)
        return {};
    UChar buffer[128];
    const int32_t length = udat_toPattern(format.get(), false, buffer, 128, &status);
    if (U_FAILURE(status) || length <= 0 || length > 128)
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

} // namespace

QString dateEditFormat(const QString &icuPattern)
{
    QString result;
    for (qsizetype at = 0; at < icuPattern.size();) {
        const QChar letter = icuPattern.at(at);
        if (letter == u'\'') {
            // Quoted text goes over as it is, quotes and all; Qt reads them alike.
            const qsizetype end = icuPattern.indexOf(u'\'', at + 1);
            const qsizetype stop = end < 0 ? icuPattern.size() : end + 1;
            result += icuPattern.mid(at, stop - at);
            at = stop;
            continue;
        }
        qsizetype run = 1;
        while (at + run < icuPattern.size() && icuPattern.at(at + run) == letter)
            ++run;
        at += run;
        switch (letter.unicode()) {
        case u'y':
        case u'Y':
        case u'u':
            result += run == 2 ? u"yy"_s : u"yyyy"_s;
            break;
        case u'M':
        case u'L':
            result += QString(std::min<qsizetype>(run, 4), u'M');
            break;
        case u'd':
            result += QString(std::min<qsizetype>(run, 2), u'd');
            break;
        case u'E':
        case u'c':
        case u'e':
            result += run >= 4 ? u"dddd"_s : u"ddd"_s;
            break;
        default:
            if (letter.isLetter())
                break; // a field Qt's editors do not know (era, week, ...)
            result += QString(run, letter);
            break;
        }
    }
    return result.trimmed();
}

QString mediumDateEditFormat()
{
    const QString pattern = mediumDatePattern();
    const QString format = pattern.isEmpty() ? QString() : dateEditFormat(pattern);
    return format.isEmpty() ? QLocale().dateFormat(QLocale::ShortFormat) : format;
}

} // namespace tarnwick
