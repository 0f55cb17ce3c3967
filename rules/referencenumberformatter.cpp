#include "referencenumberformatter.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace detail {

QString insertingBlanks(QString text, std::initializer_list<qsizetype> offsets)
{
    for (const qsizetype offset : offsets) {
        if (offset <= text.size())
            text.insert(offset, u' ');
    }
    return text;
}

QString groupedQRReference(const QString &compact)
{
    return insertingBlanks(compact.rightJustified(27, u'0'), {22, 17, 12, 7, 2});
}

} // namespace detail

std::optional<QString> ReferenceNumberFormatter::stringForObjectValue(const QVariant &value) const
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString text = value.toString();
    if (text.isEmpty())
        return text;
    text.remove(u' ');
    return detail::groupedQRReference(text);
}

std::optional<QString>
ReferenceNumberFormatter::editingStringForObjectValue(const QVariant &value) const
{
    return stringForObjectValue(value);
}

std::optional<QVariant> ReferenceNumberFormatter::objectValue(const QString &text) const
{
    return QVariant(stringForObjectValue(QVariant(text)).value_or(QString()));
}

TextFormatter::PartialCheck
ReferenceNumberFormatter::isPartialStringValid(const QString &proposed) const
{
    qsizetype digits = 0;
    for (const QChar c : proposed) {
        if (c == u' ')
            continue;
        if (c < u'0' || c > u'9')
            return {false, std::nullopt};
        ++digits;
    }
    return {digits < 28, std::nullopt};
}

} // namespace tarnwick
