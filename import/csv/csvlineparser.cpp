#include "csvlineparser.h"

#include <QTextBoundaryFinder>

namespace tarnwick {

namespace {

bool isBlank(QChar character)
{
    return character == u' ' || character == u'\t' ||
           character.category() == QChar::Separator_Space;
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
    for (QChar character : line) {
        if (character.unicode() >= 0x0300)
            return false;
    }
    return true;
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

/// The splitter above for a line of simple characters only, where a field is one stretch of the
/// line: its fields are cut out of the line instead of being built a character at a time.
QStringList splitSimpleLine(QStringView line, QChar delimiter)
{
    QStringList fields;
    // Each delimiter may end a field: room for all of them spares the list's regrowth.
    fields.reserve(line.count(delimiter) + 1);
    qsizetype start = -1;
    bool quoted = false;
    bool lastIsQuote = false;
    const auto closedAt = [&](qsizetype end) {
        return quoted && lastIsQuote &&
               !isLoneQuote(trimmedBlankView(line.sliced(start, end - start)));
    };
    const auto finishAt = [&](qsizetype end) {
        QStringView value;
        if (start >= 0) {
            value = trimmedBlankView(line.sliced(start, end - start));
            if (closedAt(end))
                value = value.sliced(1, value.size() - 2);
        }
        fields.append(value.toString());
        start = -1;
        quoted = false;
        lastIsQuote = false;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar character = line[i];
        if (start < 0 && character == u' ')
            continue;
        if (start < 0 && character == u'"') {
            start = i;
            quoted = true;
            continue;
        }
        if (character == delimiter && (!quoted || closedAt(i))) {
            finishAt(i);
            continue;
        }
        if (start < 0)
            start = i;
        if (character != u' ')
            lastIsQuote = character == u'"';
    }
    finishAt(line.size());
    return fields;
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
