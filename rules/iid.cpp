/*
 * Cuts a clearing ID out of an IBAN by position, without validating the IBAN, and parses decimal
 * texts strictly into range-checked integers.
 */
#include "iid.h"

#include <limits>

namespace tarnwick {

std::optional<QString> iid(const QString &iban)
{
    QString compact = iban;
    compact.remove(u' ');
    if (compact.size() < 10)
        return std::nullopt;
    // Skips the country code and check digits: "CH93 0076 2011" gives "00762".
    return compact.mid(4, 5);
}

std::optional<qint64> decimalInteger(QStringView text)
{
    QStringView digits = text;
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    // `toLongLong` alone would tolerate surrounding white space. After this loop it can fail only
    // on overflow.
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<qint32> clearingNumber(QStringView clearingID)
{
    const std::optional<qint64> number = decimalInteger(clearingID);
    if (!number || *number < std::numeric_limits<qint32>::min() ||
        *number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(*number);
}

} // namespace tarnwick
