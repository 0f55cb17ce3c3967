#include "csvamount.h"

#include <QString>
#include <QStringList>

#include <algorithm>

namespace tarnwick {

using namespace Qt::StringLiterals;
using platform::Decimal;
using platform::Unexpected;

namespace {

bool isDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

/// Separators that can only group thousands: apostrophes and spaces.
bool isGroupingOnly(QChar character)
{
    switch (character.unicode()) {
    case u'\'':
    case u'\u2019': // right single quotation mark
    case u' ':
    case u'\u00A0': // no-break space
    case u'\u2009': // thin space
    case u'\u202F': // narrow no-break space
        return true;
    default:
        return false;
    }
}

/// Whether \a whole is digits in groups of three after a first group of one to three,
/// separated by \a separator.
bool isGroupedWhole(const QString &whole, QChar separator)
{
    const QStringList groups = whole.split(separator);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString &group = groups[i];
        if (group.isEmpty() || (i == 0 ? group.size() > 3 : group.size() != 3))
            return false;
    }
    return true;
}

} // namespace

platform::Expected<Decimal, CSVAmount::Error> CSVAmount::fromText(QStringView text)
{
    QString body = text.trimmed().toString();
    bool negative = false;
    if (body.startsWith(u'-')) {
        negative = true;
        body.remove(0, 1);
    }
    if (body.isEmpty())
        return Unexpected(Error::notANumber);

    // Apostrophes and spaces group thousands; the other separators stay to be judged.
    QChar spacing;
    QString compact;
    for (const QChar character : std::as_const(body)) {
        if (isGroupingOnly(character)) {
            if (!spacing.isNull() && spacing != character)
                return Unexpected(Error::notANumber);
            spacing = character;
            compact += u'\u0001';
        } else if (isDigit(character) || character == u'.' || character == u',') {
            compact += character;
        } else {
            return Unexpected(Error::notANumber);
        }
    }

    const qsizetype points = compact.count(u'.');
    const qsizetype commas = compact.count(u',');
    QChar decimalMark;
    QChar grouping = spacing.isNull() ? QChar() : QChar(u'\u0001');
    if (points > 0 && commas > 0) {
        // Both: the last one is the decimal mark and must stand once.
        decimalMark = compact.lastIndexOf(u'.') > compact.lastIndexOf(u',') ? u'.' : u',';
        const QChar other = decimalMark == u'.' ? u',' : u'.';
        if (compact.count(decimalMark) != 1 || !grouping.isNull())
            return Unexpected(Error::notANumber);
        grouping = other;
    } else if (points > 1 || commas > 1) {
        if (!grouping.isNull())
            return Unexpected(Error::notANumber);
        grouping = points > 1 ? u'.' : u',';
    } else if (points == 1) {
        decimalMark = u'.';
    } else if (commas == 1) {
        const qsizetype after = compact.size() - compact.indexOf(u',') - 1;
        // "1,234" is a thousand or one and a bit, by who wrote it.
        if (after == 3 && grouping.isNull())
            return Unexpected(Error::ambiguous);
        decimalMark = u',';
    }

    QString whole = compact;
    QString fraction;
    if (!decimalMark.isNull()) {
        const qsizetype mark = compact.indexOf(decimalMark);
        whole = compact.left(mark);
        fraction = compact.mid(mark + 1);
        if (!std::all_of(fraction.begin(), fraction.end(), isDigit))
            return Unexpected(Error::notANumber);
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return Unexpected(Error::notANumber);
    if (!grouping.isNull()) {
        if (!isGroupedWhole(whole, grouping))
            return Unexpected(Error::ambiguous);
        whole.remove(grouping);
    }
    if (!std::all_of(whole.begin(), whole.end(), isDigit))
        return Unexpected(Error::notANumber);

    QString plain = negative ? u"-"_s : QString();
    plain += whole.isEmpty() ? u"0"_s : whole;
    if (!fraction.isEmpty())
        plain += u'.' + fraction;
    const auto amount = Decimal::fromString(plain);
    if (!amount)
        return Unexpected(Error::notANumber);
    return *amount;
}

} // namespace tarnwick
