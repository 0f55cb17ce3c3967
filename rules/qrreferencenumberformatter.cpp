#include "qrreferencenumberformatter.h"

#include "referencenumberformatter.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool isASCIILetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

std::optional<QString> QRReferenceNumberFormatter::stringForObjectValue(const QVariant &value) const
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString text = value.toString();
    if (text.isEmpty())
        return text;
    text.remove(u' ');
    if (std::none_of(text.cbegin(), text.cend(), isASCIILetter))
        return detail::groupedQRReference(text);
    if (text.size() < 5)
        return text;
    if (!text.toUpper().startsWith(u"RF"_s) && text.size() < 25)
        text.prepend(u"RF"_s);
    const QString creditorReference = text.left(4) + text.mid(4).rightJustified(21, u'0');
    return detail::insertingBlanks(creditorReference, {24, 20, 16, 12, 8, 4});
}

std::optional<QString>
QRReferenceNumberFormatter::editingStringForObjectValue(const QVariant &value) const
{
    return stringForObjectValue(value);
}

std::optional<QVariant> QRReferenceNumberFormatter::objectValue(const QString &text) const
{
    QString display = stringForObjectValue(QVariant(text)).value_or(QString());
    display.remove(u' ');
    return QVariant(display);
}

TextFormatter::PartialCheck
QRReferenceNumberFormatter::isPartialStringValid(const QString &proposed) const
{
    if (proposed.isEmpty())
        return {true, std::nullopt};
    qsizetype length = 0;
    for (const QChar c : proposed) {
        if (c == u' ')
            continue;
        if (!isASCIILetter(c) && (c < u'0' || c > u'9'))
            return {false, std::nullopt};
        ++length;
    }
    if (length >= 28)
        return {false, std::nullopt};
    // The field takes a replacement only from a refused edit; an edit that is upper-case
    // already stands as typed.
    const QString upper = proposed.toUpper();
    if (upper == proposed)
        return {true, std::nullopt};
    return {false, upper};
}

} // namespace tarnwick
