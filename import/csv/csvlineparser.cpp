#include "csvlineparser.h"

#include <QTextBoundaryFinder>

namespace tarnwick {

namespace {

bool isBlank(QChar character)
{
    return character == u' ' || character == u'\t' ||
           character.category() == QChar::Separator_Space;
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
    bool isClosed() const { return m_quoted && m_lastIsQuote && trimmedBlanks(m_current) != u"\""; }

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

} // namespace

QString trimmedBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start).toString();
}

CSVLineParser::CSVLineParser(QChar delimiter)
    : m_delimiter(delimiter)
{}

QStringList CSVLineParser::fields(QStringView line) const
{
    Splitter splitter(m_delimiter);
    if (hasOnlySimpleCharacters(line)) {
        for (qsizetype i = 0; i < line.size(); ++i)
            splitter.take(line.sliced(i, 1));
        return splitter.finish();
    }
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
