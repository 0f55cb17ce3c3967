#include "integerformatter.h"

namespace tarnwick {

namespace {

// One signed integer with white space around it and nothing else.
std::optional<qint64> scanInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    if (i < trimmed.size() && (trimmed.at(i) == u'+' || trimmed.at(i) == u'-'))
        ++i;
    if (i == trimmed.size())
        return std::nullopt;
    for (qsizetype j = i; j < trimmed.size(); ++j) {
        if (trimmed.at(j) < u'0' || trimmed.at(j) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<QString> IntegerFormatter::stringForObjectValue(const QVariant &value) const
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QString::number(number);
}

std::optional<QVariant> IntegerFormatter::objectValue(const QString &text) const
{
    const auto number = scanInteger(text);
    if (!number || (m_minimum && *number < *m_minimum) || (m_maximum && *number > *m_maximum))
        return std::nullopt;
    return QVariant(*number);
}

TextFormatter::PartialCheck IntegerFormatter::isPartialStringValid(const QString &proposed) const
{
    if (proposed.isEmpty())
        return {true, std::nullopt};
    const auto number = scanInteger(proposed);
    return {number && (!m_maximum || *number <= *m_maximum), std::nullopt};
}

} // namespace tarnwick
