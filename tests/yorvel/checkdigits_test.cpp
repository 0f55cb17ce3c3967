#include <yorvel/checkdigits.h>

#include <support/testenvironment.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <support/qstringprinter.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Section {
    QString name;
    QStringList lines;
};

// Reads a vector file of "[section]" headers, "#" comments and one value per line.
QList<Section> readVectors(const QString &path)
{
    QList<Section> sections;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return sections;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        line = line.section(u'#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']'))
            sections.append({line.mid(1, line.size() - 2), {}});
        else if (!sections.isEmpty())
            sections.last().lines.append(line);
    }
    return sections;
}

QString vectorPath(const QString &name)
{
    const QString folder = tarnwick::test::testDataFolder();
    return folder.isEmpty() ? QString() : folder + u"/vectors/"_s + name;
}

// An independent MOD 97-10: the digit string is built whole and reduced nine digits at a time.
bool referenceMod97(const QString &cleaned)
{
    const QString rearranged = cleaned.mid(4) + cleaned.left(4);
    QString digits;
    for (const QChar character : rearranged) {
        if (character >= u'A' && character <= u'Z')
            digits += QString::number(character.unicode() - u'A' + 10);
        else
            digits += character;
    }
    qint64 remainder = 0;
    while (!digits.isEmpty()) {
        const QString chunk = QString::number(remainder) + digits.left(7);
        digits.remove(0, 7);
        remainder = chunk.toLongLong() % 97;
    }
    return remainder == 1;
}

} // namespace

TEST(CheckMod10, AcceptsOnlyClosingCheckDigitsAfterAsciiDigits)
{
    const struct {
        const char16_t *text;
        bool valid;
    } cases[] = {
        {u"00", true},
        {u"11", true},
        {u"10", false},
        {u"19", false},
        {u"", false},
        {u"0", false},
        {u"7", false},
        {u"010001628", true},
        {u"010001627", false},
        {u"01-0001628", false},
        {u"01 0001628", false},
        {u"0100016A8", false},
        {u"01000162 ", false},
        {u"01000162X", false},
        {u"042", true},
        {u"319", true},
        {u"335", true},
        {u"0100000100505", true},
        {u"\u0661\u0661", false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(yorvel::checkMod10(text), c.valid);
    }
}

TEST(CheckMod10, AgreesWithPublishedReferences)
{
    const QString path = vectorPath(u"isr-qr-reference.txt"_s);
    if (path.isEmpty())
        GTEST_SKIP() << "public test data folder is absent";
    const QList<Section> sections = readVectors(path);
    ASSERT_FALSE(sections.isEmpty());
    int checked = 0;
    for (const Section &section : sections) {
        for (const QString &line : section.lines) {
            SCOPED_TRACE(line.toStdString());
            QString reference = line;
            reference.remove(u' ');
            if (section.name == u"valid") {
                EXPECT_TRUE(yorvel::checkMod10(reference));
                ++checked;
            } else if (section.name == u"invalid" && reference.size() != 28) {
                // A wrong length is no matter of the check digit; the other lines must fail.
                EXPECT_FALSE(yorvel::checkMod10(reference));
                ++checked;
            } else if (section.name == u"check-digit-from-26-digits") {
                const QString full = reference.section(u"->"_s, 1).trimmed();
                EXPECT_TRUE(yorvel::checkMod10(full));
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 15);
}

TEST(CheckMod97, IsExactPastFortyDigitsAndIgnoresPunctuation)
{
    EXPECT_TRUE(
        yorvel::checkMod97(u"100000000000000000000000000000000000000000000000000000000006"_s));
    EXPECT_FALSE(
        yorvel::checkMod97(u"100000000000000000000000000000000000000000000000000000000007"_s));
    EXPECT_FALSE(yorvel::checkMod97(QString(45, u'3')));
    // Rearranged Mauritian IBAN: the letters make it far longer than 40 digits.
    EXPECT_TRUE(yorvel::checkMod97(u"BOMM0101101030300200000MURMU17"_s));
    EXPECT_TRUE(yorvel::checkMod97(u"bomm 0101-1010.3030 0200 000m ur mu17"_s));
    EXPECT_TRUE(yorvel::checkMod97(u"1"_s));
    EXPECT_FALSE(yorvel::checkMod97(u""_s));
    EXPECT_FALSE(yorvel::checkMod97(u" - "_s));
    // A digit of another script is no digit of an account number.
    EXPECT_FALSE(yorvel::checkMod97(u"\u0661"_s));
    EXPECT_FALSE(yorvel::checkMod97(u"1\uff10"_s));
}

TEST(CleanString, UpperCasesAndKeepsLettersMarksAndDigitsOfAnyScript)
{
    const struct {
        const char16_t *text;
        const char16_t *cleaned;
    } cases[] = {
        {u"ch93 0076-2011.6238", u"CH93007620116238"},
        {u" - \t", u""},
        {u"stra\u00dfe", u"STRASSE"},
        {u"e\u0301t\u00e9", u"E\u0301T\u00c9"},
        {u"\u0661x", u"\u0661X"},
        {u"\U0001D7CE!", u"\U0001D7CE"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(yorvel::cleanString(text), QString::fromUtf16(c.cleaned));
    }
}

TEST(CheckIBAN, GivesItsCodes)
{
    const struct {
        const char16_t *text;
        int code;
    } cases[] = {
        {u"ch93 0076 2011 6238 5295 7", 0},
        {u"CH9300762011623852957", 0},
        {u"CH9300762011623852958", 4},
        {u"DE89 3704 0044 0532 0130 00", 0},
        // No length rule: a German IBAN one digit short with fitting check digits passes.
        {u"AT93 1904 3002 3457 3201 99", 0},
        {u"QQ93 1234 5678", 2},
        {u"de89370400440532013000", 0},
        {u"CH93", 1},
        {u"C-H-9-3", 1},
        {u"", 1},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(yorvel::checkIBAN(text), c.code);
    }
}

TEST(CheckIBAN, AcceptsExactlyKnownCountriesWithRightCheckDigitsOverThePublicVectors)
{
    const QString path = vectorPath(u"iban.txt"_s);
    if (path.isEmpty())
        GTEST_SKIP() << "public test data folder is absent";
    const QList<Section> sections = readVectors(path);
    ASSERT_FALSE(sections.isEmpty());
    int checked = 0;
    for (const Section &section : sections) {
        for (const QString &line : section.lines) {
            SCOPED_TRACE((section.name + u": "_s + line).toStdString());
            QString cleaned = line.toUpper();
            cleaned.remove(QRegularExpression(u"[^A-Z0-9]"_s));
            int expected = 0;
            if (cleaned.size() <= 4)
                expected = 1;
            else if (!yorvel::checkCountryCode(cleaned.left(2)))
                expected = 2;
            else if (!referenceMod97(cleaned))
                expected = 4;
            EXPECT_EQ(yorvel::checkIBAN(line), expected);
            if (section.name == u"valid" || section.name == u"invalid-length-but-checksum-ok" ||
                section.name == u"checksum-ok-but-country-rule-fails") {
                EXPECT_EQ(expected, 0);
            }
            if (section.name == u"invalid-checksum") {
                EXPECT_EQ(expected, 4);
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 80);
}

TEST(CheckSwissIBAN, GivesItsCodesInOrder)
{
    const struct {
        const char16_t *text;
        int code;
    } cases[] = {
        {u"CH93 0076 2011 6238 5295 7", 0},
        {u"li21 0881 0000 2324 013a a", 0},
        {u"DE89 3704 0044 0532 0130 00", 5},
        {u"CH93 0076 2011 6238 5295", 3},
        {u"CH93 0076 2011 6238 5295 70", 3},
        {u"CH12", 1},
        {u"CHAB", 1},
        {u"CH93 0076 2011 6238 5295 8", 4},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(yorvel::checkSwissIBAN(text), c.code);
    }
}

TEST(CheckBIC, TakesTheTextAsWrittenAndChecksOnlyLengthAndCountry)
{
    const struct {
        const char16_t *text;
        int code;
    } cases[] = {
        {u"UBSWCHZH", 0},  {u"UBSWCHZH80A", 0}, {u"DEUTDEFF500", 0}, {u"ubswchzh", 2},
        {u"UBSWchZH", 2},  {u"UBSWQQZH", 2},    {u"UBSWCHZH ", 1},   {u" UBSWCHZH", 1},
        {u"UBSWCHZH8", 1}, {u"UBS CHZH", 0},    {u"UBSWCHZH80 ", 0}, {u"", 1},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(yorvel::checkBIC(text), c.code);
    }
}
