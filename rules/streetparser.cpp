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
