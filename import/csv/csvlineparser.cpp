#include "csvlineparser.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tarnwick {

namespace {

bool isBlank(QChar character)
{
    // Below U+0080 only the space and the tab are blanks: no look-up of the character's category.
    if (character.unicode() < 0x80)
        return character == u' ' || character == u'\t';
    return character.category() == QChar::Separator_Space;
}

QStringView trimmedBlankView(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start);
}

bool isLoneQuote(QStringView text)
{
    return text.size() == 1 && text.front() == u'"';
}

// Below U+0300 every code unit is a character of its own (CR LF aside, which a line never
// holds together), so most lines need no boundary search.
bool hasOnlySimpleCharacters(QStringView line)
{
    // The highest unit of the whole line, without a stop at the first high one: a loop the
    // compiler turns into vector instructions.
    char16_t highest = 0;
    const char16_t *units = line.utf16();
    for (qsizetype i = 0; i < line.size(); ++i)
        highest = std::max(highest, units[i]);
    return highest < 0x0300;
}

class Splitter {
public:
    explicit Splitter(QChar delimiter)
        : m_delimiter(delimiter)
    {}

    void take(QStringView character)
    {
        const bool single = character.size() == 1;
        const QChar first = character.front();
        if (m_current.isEmpty() && single && first == u' ')
            return;
        if (m_current.isEmpty() && single && first == u'"') {
            m_current += first;
            m_quoted = true;
            return;
        }
        if (single && first == m_delimiter && (isClosed() || !m_quoted)) {
            finishField();
            return;
        }
        if (!(single && first == u' '))
            m_lastIsQuote = single && first == u'"';
        m_current += character;
    }

    QStringList finish()
    {
        finishField();
        return std::move(m_fields);
    }

private:
    bool isClosed() const
    {
        return m_quoted && m_lastIsQuote && !isLoneQuote(trimmedBlankView(m_current));
    }

    void finishField()
    {
        QString value = trimmedBlanks(m_current);
        if (isClosed())
            value = value.mid(1, value.size() - 2);
        m_fields.append(std::move(value));
        m_current.clear();
        m_quoted = false;
        m_lastIsQuote = false;
    }

    QChar m_delimiter;
    QStringList m_fields;
    QString m_current;
    bool m_quoted = false;
    // Only whether the last non-space character was a quote matters.
    bool m_lastIsQuote = false;
};

/// The first `delimiter` at or after `from`, or -1: a plain search, which the short fields of a
/// payment line find faster than the general one of QStringView.
qsizetype findDelimiter(QStringView line, qsizetype from, QChar delimiter)
{
    const char16_t *begin = line.utf16();
    const char16_t *end = begin + line.size();
    const char16_t *found = std::find(begin + from, end, delimiter.unicode());
    return found == end ? -1 : found - begin;
}

/// The splitter above for a line of simple characters only, where a field is one stretch of the
/// line: each field is cut out of the line up to the delimiter that ends it, found by a search
/// rather than a character at a time.
QStringList splitSimpleLine(QStringView line, QChar delimiter)
{
    QStringList fields;
    // The payment files have 28 fields: room for them spares the list's regrowth.
    fields.reserve(32);
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (true) {
        while (i < size && line[i] == u' ')
            ++i;
        const qsizetype start = i;
        qsizetype end = size;
        bool closed = false;
        if (i < size && line[i] == u'"') {
            // A quoted field ends at the first delimiter after its closing quote: the last
            // character before the delimiter that is not a space is a quote other than the
            // opening one.
            for (qsizetype from = i + 1;;) {
                const qsizetype found = findDelimiter(line, from, delimiter);
                const qsizetype stop = found < 0 ? size : found;
                qsizetype last = stop - 1;
                while (last > start && line[last] == u' ')
                    --last;
                closed = last > start && line[last] == u'"' &&
                         !isLoneQuote(trimmedBlankView(line.sliced(start, stop - start)));
                if (closed || found < 0) {
                    end = stop;
                    break;
                }
                from = found + 1;
            }
        } else {
            const qsizetype found = findDelimiter(line, i, delimiter);
            end = found < 0 ? size : found;
        }
        QStringView value = trimmedBlankView(line.sliced(start, end - start));
        if (closed)
            value = value.sliced(1, value.size() - 2);
        fields.append(value.toString());
        if (end >= size)
            return fields;
        i = end + 1;
    }
}

} // namespace

QString trimmedBlanks(QStringView text)
{
    return trimmedBlankView(text).toString();
}

CSVLineParser::CSVLineParser(QChar delimiter)
    : m_delimiter(delimiter)
{}

QStringList CSVLineParser::fields(QStringView line) const
{
    if (hasOnlySimpleCharacters(line))
        return splitSimpleLine(line, m_delimiter);
    Splitter splitter(m_delimiter);
    const QString text = line.toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        splitter.take(QStringView(text).sliced(start, end - start));
        start = end;
    }
    return splitter.finish();
}

} // namespace tarnwick
