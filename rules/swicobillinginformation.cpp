#include "swicobillinginformation.h"

#include <model/dateformatters.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The pieces between unescaped slashes, escapes resolved. A backslash at the very end has
// nothing to escape and is kept.
QStringList pieces(QStringView text)
{
    QStringList result(1);
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        if (character == u'\\' && index + 1 < text.size())
            result.last().append(text[++index]);
        else if (character == u'/')
            result.append(QString());
        else
            result.last().append(character);
    }
    return result;
}

bool isTag(const QString &piece)
{
    return !piece.isEmpty() &&
           std::all_of(piece.cbegin(), piece.cend(), [](QChar c) { return c.isDigit(); });
}

} // namespace

std::optional<SwicoBillingInformation> SwicoBillingInformation::fromText(const QString &text)
{
    static const QString prefix = u"//S1"_s;
    if (!text.startsWith(prefix))
        return std::nullopt;
    SwicoBillingInformation information;
    const QStringList found = pieces(QStringView(text).mid(prefix.size()));
    // found[0] is what stands between the prefix and the first slash: nothing, when well made.
    for (qsizetype index = 1; index < found.size(); index += 2) {
        // A tag without value at the end reads as an empty value.
        const QString value = found.value(index + 1);
        if (isTag(found[index]))
            information.fields.append({found[index], value});
    }
    return information;
}

QString SwicoBillingInformation::value(Tag tag) const
{
    const QString wanted = QString::number(static_cast<int>(tag));
    for (const auto &[name, value] : fields)
        if (name == wanted)
            return value;
    return {};
}

std::optional<QDate> SwicoBillingInformation::invoiceDate() const
{
    const QString date = value(Tag::invoiceDate);
    static const auto formatter = DateFormatter::withPattern(u"yyMMdd"_s, "en_US_POSIX");
    if (!formatter || date.size() != 6)
        return std::nullopt;
    return formatter->date(date);
}

} // namespace tarnwick
