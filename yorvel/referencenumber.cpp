/*
 * Reduces typed payment slip references to digit strings of the slip's lengths, tests them and
 * lays them out for display and export. setStringValue does the normalising, and the other methods
 * read its stored result as it is. The short-account flag picks the rules, so it has to be set
 * before the text.
 */
#include "referencenumber.h"

#include "checkdigits.h"
#include "stringadditions.h"

namespace yorvel {

ReferenceNumber::ReferenceNumber(const QString &stringValue, ShortAccountId shortAccountId)
    : m_shortAccountId(shortAccountId == ShortAccountId::Yes)
{
    setStringValue(stringValue);
}

void ReferenceNumber::setStringValue(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar character : text) {
        if (character.isDigit())
            digits.append(character);
    }
    if (digits.isEmpty()) {
        m_stringValue = QString();
        return;
    }

    if (m_shortAccountId) {
        // Nine digits gain six zeros. More than 15 digits are kept uncut, and isValid then answers
        // false.
        m_stringValue = digits.size() <= 14 ? digits.rightJustified(15, u'0') : digits;
        return;
    }
    if (digits.size() <= 15) {
        m_stringValue = digits.rightJustified(16, u'0');
    } else if (digits.size() == 16 || digits.size() == 27) {
        m_stringValue = digits;
    } else if (digits.size() < 27) {
        // A 16-digit reference typed with leading zeros is read as the 16-digit one again.
        const QString padded = digits.rightJustified(27, u'0');
        // 18 typed digits beginning with 00 get nine more zeros, which makes eleven, so the right
        // 16 are kept. 17 digits without a leading zero stay at 27.
        m_stringValue = padded.startsWith(QString(11, u'0')) ? padded.right(16) : padded;
    }
}

bool ReferenceNumber::isValid() const
{
    return m_shortAccountId ? m_stringValue.size() == 15 : checkMod10(m_stringValue);
}

QString ReferenceNumber::formattedString() const
{
    const qsizetype size = m_stringValue.size();
    // 27 digits give a head of 2, 16 give a head of 1. With 15 the head is empty, and the test in
    // the loop prevents a leading blank.
    const qsizetype head = size % 5;
    QString formatted = m_stringValue.left(head);
    for (qsizetype start = head; start < size; start += 5) {
        if (!formatted.isEmpty())
            formatted.append(u' ');
        formatted.append(m_stringValue.mid(start, 5));
    }
    return formatted;
}

bool ReferenceNumber::isEqualToReferenceNumber(const ReferenceNumber &other) const
{
    return formattedString() == other.formattedString() &&
           m_shortAccountId == other.m_shortAccountId;
}

QString ReferenceNumber::dtaExportString() const
{
    return m_shortAccountId ? leftAlignedStringOfLength(m_stringValue, 27)
                            : m_stringValue.rightJustified(27, u'0');
}

QString ReferenceNumber::ezagExportString() const
{
    return m_stringValue.rightJustified(27, u'0');
}

} // namespace yorvel
