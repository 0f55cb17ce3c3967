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

QStringList splitAtLineBreaks(const QString &text)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            parts.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.mid(start));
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

// The width of a message line in the payment's form and file format.
int lineWidthFor(const Payment &payment)
{
    // Forms the table does not know, among them the -1 of converted payments without a form,
    // take the limits of the orange slip.
    const qint32 viewType = payment.rawViewType();
    const DebitAccount *account = payment.debitAccount();
    // Any format but ISO 20022, and no account at all, writes as DTA does.
    const bool iso20022 = account && account->format() == DebitAccountFormat::iso;
    switch (viewType) {
    case rawValue(PaymentViewType::red):
        return iso20022 ? 34 : 28;
    case rawValue(PaymentViewType::national):
        return 34;
    case rawValue(PaymentViewType::international):
        return iso20022 ? 34 : 30;
    default:
        return INT_MAX;
    }
}

} // namespace

QStringList wrapMessage(const QString &text, int width)
{
    const qint64 limit = width > 0 ? width : INT_MAX;
    QStringList lines;
    for (const QString &paragraph : splitAtLineBreaks(text)) {
        QString current;
        // 64-bit sums: a width of INT_MAX must not overflow.
        qint64 currentLength = 0;
        for (QString word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            qint64 length = characterCount(word);
            if (!current.isEmpty() && currentLength + 1 + length <= limit) {
                current += u' ' + word;
                currentLength += 1 + length;
                continue;
            }
            if (!current.isEmpty())
                lines.append(current);
            // A word longer than a line goes on over the next ones: none of it is lost.
            while (length > limit) {
                const QString piece = cut(word, limit);
                lines.append(piece);
                word = word.mid(piece.size());
                length -= limit;
            }
            current = word;
            currentLength = length;
        }
        if (!current.isEmpty())
            lines.append(current);
    }
    return lines;
}

void applyImportedMessage(const QString &text, Payment &payment)
{
    payment.setMessage(wrapMessage(text, lineWidthFor(payment)).join(u'\n'));
}

} // namespace tarnwick
