#include "streetparser.h"

#include <platform/text.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool isPostOfficeBox(const QString &line)
{
    static const QStringList words = {
        u"postfach "_s,       u"pf "_s,      u"boîte postale"_s,   u"cp "_s,
        u"case postale"_s,    u"casella "_s, u"casella postale"_s, u"p.o.b."_s,
        u"post office box"_s, u"p.o. box"_s,
    };
    const QString lower = line.toLower();
    for (const QString &word : words) {
        if (lower.startsWith(word))
            return true;
    }
    return false;
}

/// A line of printable ASCII only: the patterns below then read a blank as their only space and
/// 0-9 as their only digits, and the line splits without them.
bool isPlainASCII(const QString &line)
{
    for (const QChar character : line) {
        if (character.unicode() < 0x20 || character.unicode() > 0x7e)
            return false;
    }
    return true;
}

bool isDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

/// The split the two patterns of `parse` make of a plain ASCII line, found in one pass each
/// instead of the patterns' backtracking: an import splits a street on every line. None when
/// neither pattern matches.
struct PlainSplit {
    QStringView buildingNo;
    QStringView street;
};
std::optional<PlainSplit> splitPlain(QStringView line)
{
    const qsizetype size = line.size();
    // "(^\s*\d.*?)\s+(.+)": leading blanks and a digit, then the first run of blanks that is
    // followed by a character or is two blanks or longer (the last blank is then the rest).
    qsizetype first = 0;
    while (first < size && line[first] == u' ')
        ++first;
    if (first < size && isDigit(line[first])) {
        for (qsizetype start = first + 1; start < size; ++start) {
            if (line[start] != u' ')
                continue;
            qsizetype end = start;
            while (end < size && line[end] == u' ')
                ++end;
            if (end < size)
                return PlainSplit{line.first(start), line.sliced(end)};
            if (end - start >= 2)
                return PlainSplit{line.first(start), line.sliced(size - 1)};
            break;
        }
    }
    // "(^.*?)\s+(?=(\d\S*)\s*$)": the first run of blanks followed by a digit, then no blank
    // up to a run of blanks that ends the line.
    for (qsizetype start = 0; start < size; ++start) {
        if (line[start] != u' ')
            continue;
        qsizetype end = start;
        while (end < size && line[end] == u' ')
            ++end;
        if (end < size && isDigit(line[end])) {
            qsizetype numberEnd = end;
            while (numberEnd < size && line[numberEnd] != u' ')
                ++numberEnd;
            qsizetype rest = numberEnd;
            while (rest < size && line[rest] == u' ')
                ++rest;
            if (rest == size)
                return PlainSplit{line.sliced(end, numberEnd - end), line.first(start)};
        }
        start = end - 1;
    }
    return std::nullopt;
}

} // namespace

StreetParser::StreetParser(const QString &string)
    : m_string(string)
{}

QString StreetParser::street() const
{
    parse();
    return m_street;
}

std::optional<QString> StreetParser::buildingNo() const
{
    parse();
    return m_buildingNo;
}

void StreetParser::parse() const
{
    if (m_wasParsed)
        return;
    m_wasParsed = true;
    const auto trimmed = [](const QString &text) {
        return platform::trimWhiteSpaceAndLineBreaks(text);
    };
    if (isPostOfficeBox(m_string)) {
        m_street = trimmed(m_string);
        return;
    }
    if (isPlainASCII(m_string)) {
        if (const auto split = splitPlain(m_string)) {
            m_buildingNo = trimmed(split->buildingNo.toString());
            m_street = trimmed(split->street.toString());
        } else {
            m_street = trimmed(m_string);
        }
        return;
    }
    static const QRegularExpression numberFirst =
        platform::unicodeRegularExpression(u"(^\\s*\\d.*?)\\s+(.+)"_s);
    if (const QRegularExpressionMatch match = numberFirst.match(m_string); match.hasMatch()) {
        m_buildingNo = trimmed(match.captured(1));
        m_street = trimmed(match.captured(2));
        return;
    }
    static const QRegularExpression numberLast =
        platform::unicodeRegularExpression(u"(^.*?)\\s+(?=(\\d\\S*)\\s*$)"_s);
    if (const QRegularExpressionMatch match = numberLast.match(m_string); match.hasMatch()) {
        m_street = trimmed(match.captured(1));
        m_buildingNo = trimmed(match.captured(2));
        return;
    }
    m_street = trimmed(m_string);
}

} // namespace tarnwick
