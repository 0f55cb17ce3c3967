#include "postaccountnumbervalidator.h"

#include <yorvel/checkdigits.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

bool isModulo10RecursiveValid(const QString &text)
{
    QString digits = text;
    digits.remove(u'-');
    if (digits.size() < 2)
        return false;
    for (const QChar c : std::as_const(digits)) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return yorvel::checkMod10(digits);
}

QString formatPostAccountNumber(const QString &text)
{
    bool hasDigit = false;
    for (const QChar c : text) {
        if (c == u'-')
            continue;
        if (c < u'0' || c > u'9')
            return text;
        hasDigit = true;
    }
    if (!hasDigit || text.startsWith(u'-') || text.endsWith(u'-') || text.size() < 3)
        return text;
    if (text.size() == 3) {
        if (text.contains(u'-'))
            return text;
        return QString(text[0]) + u'-' + text[1] + u'-' + text[2];
    }

    const qsizetype n = text.size();
    QString result;
    bool firstDashSet = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'-' && i > 0 && text[i - 1] == u'-')
            return text;
        if (i == 1 && c == u'-') {
            result.append(c);
            firstDashSet = true;
            continue;
        }
        if (i == 2 && !firstDashSet)
            result.append(u'-');
        if (c != u'-')
            result.append(c);
        if (i == n - 2 && !result.endsWith(u'-'))
            result.append(u'-');
    }
    return result;
}

std::optional<QString> PostAccountNumberValidator::normalize(const QString &text) const
{
    const QStringList parts = text.split(u'-');
    if (parts.size() != 3)
        return std::nullopt;
    const QString &prefix = parts[0];
    const QString &number = parts[1];
    const QString &check = parts[2];
    if (prefix.isEmpty() || prefix.size() > 2 || number.isEmpty() || number.size() > 6 ||
        check.size() != 1)
        return std::nullopt;
    return prefix.rightJustified(2, u'0') + number.rightJustified(6, u'0') + check;
}

bool PostAccountNumberValidator::isValid(const QString &text) const
{
    const std::optional<QString> normalized = normalize(text);
    return normalized && isModulo10RecursiveValid(*normalized);
}

} // namespace tarnwick
