#include "messagelines.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>

#include <QTextBoundaryFinder>

#include <climits>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool isLineBreak(QChar character)
{
    switch (character.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QStringList splitAtLineBreaks(const QString &word)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (isLineBreak(word.at(i))) {
            parts.append(word.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(word.mid(start));
    return parts;
}

qint64 characterCount(const QString &text)
{
    qint64 count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The first `width` characters, never splitting a character made of several code points.
QString cut(const QString &text, qint64 width)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qint64 count = 0; count < width; ++count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

class Wrapper {
public:
    Wrapper(qint64 width, qsizetype maxLines)
        : m_width(width)
        , m_maxLines(maxLines)
    {}

    bool isFull() const { return m_lines.size() >= m_maxLines; }
    void finishLine()
    {
        m_lines.append(m_current);
        m_current.clear();
        m_currentLength = 0;
    }
    void setCurrent(const QString &text)
    {
        m_current = text;
        m_currentLength = characterCount(text);
    }

    // Returns false once the lines are complete.
    bool addWord(const QString &word)
    {
        const QStringList parts = splitAtLineBreaks(word);
        const QString first = cut(parts.first(), m_width);
        const qint64 firstLength = characterCount(first);
        // 64-bit sums: a width of INT_MAX must not overflow.
        if (!m_current.isEmpty() && m_currentLength + 1 + characterCount(parts.first()) > m_width) {
            finishLine();
            if (isFull())
                return false;
        }
        if (m_current.isEmpty()) {
            setCurrent(first);
        } else {
            m_current += u' ' + first;
            m_currentLength += 1 + firstLength;
        }
        if (parts.size() == 1)
            return true;
        finishLine();
        for (qsizetype i = 1; i + 1 < parts.size() && !isFull(); ++i) {
            if (!parts.at(i).isEmpty()) {
                setCurrent(cut(parts.at(i), m_width));
                finishLine();
            }
        }
        if (isFull())
            return false;
        setCurrent(cut(parts.last(), m_width));
        return true;
    }

    QStringList finish()
    {
        if (!isFull() && !m_current.isEmpty())
            finishLine();
        return m_lines;
    }

private:
    qint64 m_width;
    qsizetype m_maxLines;
    QStringList m_lines;
    QString m_current;
    qint64 m_currentLength = 0;
};

struct Limits {
    int width;
    int lines;
};

Limits limitsFor(const Payment &payment)
{
    enum ViewType { orange = 0, red = 1, national = 2, international = 3 };
    // Forms the table does not know, among them the -1 of converted payments without a form,
    // take the limits of the orange slip.
    const qint32 viewType = payment.rawViewType();
    const DebitAccount *account = payment.debitAccount();
    // Format 1 is ISO 20022; any other, and no account at all, writes as DTA does.
    const bool iso20022 = account && account->rawFormat() == 1;
    switch (viewType) {
    case red:
        return {iso20022 ? 34 : 28, 4};
    case national:
        return {34, 3};
    case international:
        return {iso20022 ? 34 : 30, 3};
    default:
        return {INT_MAX, 3};
    }
}

} // namespace

QStringList wrapMessage(const QString &text, int width, int maxLines)
{
    if (maxLines <= 0)
        return {};
    Wrapper wrapper(qMax(width, 0), maxLines);
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (!wrapper.addWord(word))
            break;
    }
    return wrapper.finish();
}

void applyImportedMessage(const QString &text, Payment &payment)
{
    const Limits limits = limitsFor(payment);
    payment.setMessage(wrapMessage(text, limits.width, limits.lines).join(u'\n'));
}

} // namespace tarnwick
