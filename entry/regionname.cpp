#include "regionname.h"

#include <QByteArray>
#include <QLocale>

#include <unicode/uloc.h>

namespace tarnwick {

QString regionName(const QString &code)
{
    const QByteArray locale = QLocale().name().toLatin1();
    const QByteArray region = "und_" + code.toUpper().toLatin1();
    UChar name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uloc_getDisplayCountry(region.constData(), locale.constData(), name, 128, &status);
    if (U_FAILURE(status) || length <= 0)
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(name), length);
}

} // namespace tarnwick
