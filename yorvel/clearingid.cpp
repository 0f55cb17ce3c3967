/*
 * Keeps a clearing number as typed and derives its other forms on demand. Validation and the
 * 12-character export use the stored text, while the display form, the same-bank test and the
 * 15-character export drop leading zeros first. Ordering goes by integer value.
 */
#include "clearingid.h"

#include "stringadditions.h"

using namespace Qt::StringLiterals;

namespace yorvel {

namespace {

// The integer at the start of the text, as the former edition read numbers out of texts: white
// space skipped, an optional sign, then ASCII digits up to the first other character.
qint64 leadingInteger(QStringView text)
{
    qsizetype index = 0;
    while (index < text.size() && text[index].isSpace())
        ++index;
    bool negative = false;
    if (index < text.size() && (text[index] == u'-' || text[index] == u'+')) {
        negative = text[index] == u'-';
        ++index;
    }
    qint64 value = 0;
    for (; index < text.size() && text[index] >= u'0' && text[index] <= u'9'; ++index) {
        // Once the value has sixteen digits, further ones are passed over without being added, so
        // it cannot overflow.
        if (value < 1'000'000'000'000'000)
            value = value * 10 + (text[index].unicode() - u'0');
    }
    return negative ? -value : value;
}

} // namespace

ClearingId::ClearingId(const QString &string)
    : m_string(string)
{}

bool ClearingId::isValid() const
{
    // Leading zeros count towards the length.
    return m_string.size() >= 3 && m_string.size() <= 5 && containsOnlyDigits(m_string);
}

bool ClearingId::isEmpty() const
{
    return yorvel::isEmpty(m_string);
}

bool ClearingId::isNotEmpty() const
{
    return yorvel::isNotEmpty(m_string);
}

QString ClearingId::displayString() const
{
    qsizetype zeros = 0;
    while (zeros < m_string.size() && m_string[zeros] == u'0')
        ++zeros;
    return zeros == m_string.size() ? m_string : m_string.mid(zeros);
}

std::weak_ordering ClearingId::compare(const ClearingId &other) const
{
    if (m_string == other.m_string)
        return std::weak_ordering::equivalent;
    // "08390" and "8390" are equivalent here, although operator== tells them apart.
    return leadingInteger(m_string) <=> leadingInteger(other.m_string);
}

bool ClearingId::isEqualToClearingId(const ClearingId &other) const
{
    return displayString() == other.displayString();
}

QString ClearingId::dtaExportString() const
{
    return leftAlignedStringOfLength(m_string, 12);
}

QString ClearingId::ezagExportString() const
{
    // "08390" gives "  8390", then "  839000", then seven blanks behind it.
    QString text = u"  "_s + displayString();
    text = text.size() > 8 ? text.left(8) : text.leftJustified(8, u'0');
    return text.leftJustified(15, u' ');
}

} // namespace yorvel
