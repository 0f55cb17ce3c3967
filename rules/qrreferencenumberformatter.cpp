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
    // A creditor reference stays the one the creditor issued: grouped in fours from the left,
    // never padded with zeros nor given a prefix it did not have.
    text = text.toUpper();
    QString grouped;
    for (qsizetype at = 0; at < text.size(); at += 4) {
        if (at > 0)
            grouped += u' ';
        grouped += text.mid(at, 4);
    }
    return grouped;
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
