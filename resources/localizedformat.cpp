#include "localizedformat.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool isLengthModifier(QChar c)
{
    return c == u'l' || c == u'h' || c == u'q' || c == u'z' || c == u'j' || c == u't';
}

bool isConversion(QChar c)
{
    return c == u'@' || c == u'd' || c == u'i' || c == u'u' || c == u'D' || c == u'U';
}

QString argumentText(const FormatArgument &argument, const QLocale &locale)
{
    if (const auto *text = std::get_if<QString>(&argument))
        return *text;
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(std::get<qint64>(argument));
}

} // namespace

QString formatLocalized(const QString &format, const QList<FormatArgument> &arguments,
                        const QLocale &locale)
{
    QString result;
    result.reserve(format.size());
    qsizetype nextArgument = 0;
    const qsizetype size = format.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = format.at(i);
        if (c != u'%') {
            result.append(c);
            ++i;
            continue;
        }
        if (i + 1 < size && format.at(i + 1) == u'%') {
            result.append(u'%');
            i += 2;
            continue;
        }
        // %[n$][length]conversion
        qsizetype j = i + 1;
        qsizetype position = -1;
        qsizetype digitsEnd = j;
        while (digitsEnd < size && format.at(digitsEnd).isDigit() && digitsEnd - j < 4)
            ++digitsEnd;
        if (digitsEnd > j && digitsEnd < size && format.at(digitsEnd) == u'$') {
            position = QStringView(format).mid(j, digitsEnd - j).toLongLong() - 1;
            j = digitsEnd + 1;
        }
        while (j < size && isLengthModifier(format.at(j)))
            ++j;
        if (j >= size || !isConversion(format.at(j)) || (position < 0 && digitsEnd > i + 1)) {
            // Not a directive of ours: keep it as written.
            result.append(c);
            ++i;
            continue;
        }
        const qsizetype index = position >= 0 ? position : nextArgument++;
        // A stray directive in a translation must never read past the arguments.
        if (index >= 0 && index < arguments.size())
            result.append(argumentText(arguments.at(index), locale));
        i = j + 1;
    }
    return result;
}

} // namespace tarnwick
