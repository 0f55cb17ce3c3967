/*
 * Checks how an address line is split into street and building number, and how a Swiss city line
 * is split into postal code, town and country code. The street parser is first held to a table of
 * written cases, then to two regular expressions over thousands of generated lines. The city
 * parser asks a small provider, defined here, for the country that belongs to a postal code.
 */
#include <platform/text.h>
#include <rules/streetparser.h>
#include <rules/swisscitylineparser.h>

#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(StreetParser, SplitsStreetAndBuildingNumber)
{
    // Line, expected street and expected number. A missing number is nullopt, not an empty string.
    const QList<std::tuple<QString, QString, std::optional<QString>>> cases = {
        {u"Postfach 123"_s, u"Postfach 123"_s, std::nullopt},
        {u"CASE POSTALE 45 "_s, u"CASE POSTALE 45"_s, std::nullopt},
        {u" Postfach 5"_s, u"Postfach"_s, u"5"_s}, // the box word must open the line
        {u"Boîte postale 7"_s, u"Boîte postale 7"_s, std::nullopt},
        {u"P.O. Box 12"_s, u"P.O. Box 12"_s, std::nullopt},
        {u"pfad 3"_s, u"pfad"_s, u"3"_s},
        {u"Hauptstrasse"_s, u"Hauptstrasse"_s, std::nullopt},
        {u"Route de Genève 12 bis"_s, u"Route de Genève 12 bis"_s, std::nullopt},
        {u"3 Rue 4"_s, u"Rue 4"_s, u"3"_s},
        {u"12 rue du Lac"_s, u"rue du Lac"_s, u"12"_s},
        {u"Bahnhofstrasse 12a"_s, u"Bahnhofstrasse"_s, u"12a"_s},
        {u"Bahnhofstrasse  12a  "_s, u"Bahnhofstrasse"_s, u"12a"_s},
        {u"Seestrasse ٤"_s, u"Seestrasse"_s, u"٤"_s}, // digits of any script, as ICU reads \d
    };
    for (const auto &[line, street, number] : cases) {
        const StreetParser parser(line);
        EXPECT_EQ(parser.street(), street) << line.toStdString();
        EXPECT_EQ(parser.buildingNo(), number) << line.toStdString();
    }
}

// Lines of plain ASCII are split without the patterns; every short line of blanks, digits and
// other characters must split as the patterns split it.
TEST(StreetParser, PlainLinesSplitAsThePatternsSplitThem)
{
    // Tried first, so a line with a number at both ends gives up the leading one: "3 Rue 4"
    // becomes "3" and "Rue 4".
    const QRegularExpression numberFirst =
        platform::unicodeRegularExpression(u"(^\\s*\\d.*?)\\s+(.+)"_s);
    // The number must be the last word. In "Route de Genève 12 bis" the lookahead fails after
    // "12", because "bis" follows.
    const QRegularExpression numberLast =
        platform::unicodeRegularExpression(u"(^.*?)\\s+(?=(\\d\\S*)\\s*$)"_s);
    const auto trimmed = [](const QString &text) {
        return platform::trimWhiteSpaceAndLineBreaks(text);
    };
    const QString alphabet = u" 7a-"_s;
    QList<QString> lines = {QString()};
    // Each round appends the four characters to the lines of the round before, so the lengths 0 to
    // 7 give 1 + 4 + ... + 4^7 = 21845 lines.
    for (qsizetype from = 0; lines.last().size() < 7;) {
        // Fixed before the inner loop, because the list grows while it is read.
        const qsizetype end = lines.size();
        for (qsizetype i = from; i < end; ++i) {
            for (const QChar character : alphabet)
                lines.append(lines.at(i) + character);
        }
        from = end;
    }
    lines.append({u"Bahnhofstrasse 12a"_s, u"  12  "_s, u"1 "_s, u"1  "_s, u"a 1 1"_s});
    for (const QString &line : std::as_const(lines)) {
        QString street = trimmed(line);
        std::optional<QString> number;
        if (const auto match = numberFirst.match(line); match.hasMatch()) {
            number = trimmed(match.captured(1));
            street = trimmed(match.captured(2));
        } else if (const auto last = numberLast.match(line); last.hasMatch()) {
            street = trimmed(last.captured(1));
            number = trimmed(last.captured(2));
        }
        const StreetParser parser(line);
        // Stops at the first difference instead of reporting thousands of them.
        ASSERT_EQ(parser.street(), street) << '"' << line.toStdString() << '"';
        ASSERT_EQ(parser.buildingNo(), number) << '"' << line.toStdString() << '"';
    }
}

class PostalCodes final : public CountryFromPostalCodeProvider {
public:
    // An unknown postal code gives nullopt; the expectation for 8000 shows that the parser then
    // answers CH.
    std::optional<QString> countryCode(const QString &postalCode) const override
    {
        // Lower case on purpose of the check below: the parser has to return "LI".
        static const QHash<QString, QString> countries = {{u"9490"_s, u"li"_s}};
        const auto found = countries.constFind(postalCode);
        return found == countries.cend() ? std::nullopt : std::optional<QString>(*found);
    }
};

TEST(SwissCityLineParser, SplitsPostalCodeAndTown)
{
    const SwissCityLineParser parser(std::make_shared<PostalCodes>());
    using Result = SwissCityLineParser::Result;
    EXPECT_EQ(parser.parse(u"  8000   Zürich \n"_s), (Result{u"8000"_s, u"Zürich"_s, u"CH"_s}));
    EXPECT_EQ(parser.parse(u"9490 Vaduz"_s), (Result{u"9490"_s, u"Vaduz"_s, u"LI"_s}));
    EXPECT_EQ(parser.parse(u"CH-8000 Zürich"_s), std::nullopt);
    EXPECT_EQ(parser.parse(u"80000 Zürich"_s), std::nullopt);
    EXPECT_EQ(parser.parse(u"D-10115 Berlin"_s), std::nullopt);
    // Without a provider even 9490 counts as Swiss.
    EXPECT_EQ(SwissCityLineParser(nullptr).parse(u"9490 Vaduz"_s)->countryCode, u"CH"_s);
}

} // namespace
} // namespace tarnwick
