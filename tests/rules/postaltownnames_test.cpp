#include <rules/postaltownnames.h>

#include <support/rules/postalplaces.h>

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Spelling = PostalTownNames::Spelling;

PostalTownNames namesOf(const QString &postalCode)
{
    return PostalTownNames(test::bundledTowns(postalCode));
}

// Spellings of real entries as Swiss users and bills write them, and towns the code does not
// list, whatever they share with one it does.
TEST(PostalTownNames, KnowsATownByEveryNameItGoesBy)
{
    ASSERT_FALSE(test::bundledTowns(u"8001"_s).isEmpty());
    const struct {
        const char *code;
        const char *town;
        bool listed;
    } cases[] = {
        // The directory's own names, with a district's number or a quarter after them.
        {"8001", "Zürich", true},
        {"8001", "ZURICH", true},
        {"8001", "Zürich 1", true},
        {"8044", "Zürich-Fluntern", true},
        {"8044", "Zürich Fluntern", true},
        {"1000", "Lausanne", true},
        {"1211", "Genève", true},
        {"6900", "Lugano", true},
        // Either side of "/".
        {"2502", "Biel", true},
        {"2502", "Bienne", true},
        {"2502", "Biel/Bienne", true},
        {"7514", "Sils", true},
        {"7514", "Segl Maria", true},
        // Umlauts written out.
        {"8001", "Zuerich", true},
        {"8700", "Kuesnacht", true},
        // Without a canton's abbreviation, and with it in brackets.
        {"8700", "Küsnacht", true},
        {"8700", "Küsnacht (ZH)", true},
        {"9493", "Mauren", true},
        {"8640", "Rapperswil", true},
        {"8640", "Rapperswil-Jona", true},
        // A locality, and the town it is part of.
        {"7270", "Davos", true},
        {"7270", "Davos Platz", true},
        {"1994", "Aproz", true},
        {"1994", "Nendaz", true},
        {"6438", "Schwyz", true},
        {"6438", "Ibach", true},
        {"7272", "Davos", true},
        {"3050", "Bern", true},
        {"8085", "Zürich", true},
        {"9026", "St. Gallen", true},
        // Abbreviations written out.
        {"9000", "Sankt Gallen", true},
        {"9000", "St.Gallen", true},
        {"2610", "Saint-Imier", true},
        {"6592", "Sant'Antonino", true},
        {"6592", "San Antonino", true},
        {"3074", "Muri bei Bern", true},
        // Other national languages.
        {"3000", "Berne", true},
        {"3011", "Berna", true},
        {"1200", "Genf", true},
        {"4001", "Bâle", true},
        {"6003", "Lucerne", true},
        {"1950", "Sitten", true},
        {"9000", "Saint-Gall", true},
        {"2000", "Neuenburg", true},
        // Not listed under these codes.
        {"1010", "Wien", false},
        {"1020", "Wien", false},
        {"6900", "Bregenz", false},
        {"8001", "Basel", false},
        {"8000", "Seldwyla", false},
        {"9000", "Zürich", false},
        {"8700", "Küssnacht", false},
        {"3000", "Bernex", false},
        {"6513", "Monte", false},
        {"1308", "La Chaux-de-Fonds", false},
        // A canton written with the town must be the listed town's.
        {"9493", "Mauren TG", false},
        {"5200", "Brügg BE", false},
        {"1025", "St-Sulpice NE", false},
        {"1025", "St-Sulpice VD", true},
        {"8001", "Zürich ZH", true},
        {"2300", "La", false},
        {"9999", "Zürich", false},
        {"8001", "", false},
    };
    for (const auto &c : cases) {
        const QString code = QString::fromUtf8(c.code);
        const QString town = QString::fromUtf8(c.town);
        SCOPED_TRACE((code + u' ' + town).toStdString());
        EXPECT_EQ(namesOf(code).lists(town, Spelling::loose), c.listed);
    }
}

// What a keyboard layout's mix-up changes (accents, signs) counts in the exact spelling, what
// none changes (letter case, blanks, dots) does not.
TEST(PostalTownNames, SpelledExactlyAccentsAndSignsCount)
{
    const struct {
        const char *code;
        const char *town;
        bool listed;
    } cases[] = {
        {"8001", "ZÜRICH", true},          {"8001", "Zurich", true},
        {"8001", "Zèrich", false},         {"8005", "Zrich", false},
        {"8005", "ZRICH", false},          {"1200", "Genève", true},
        {"1200", "Genäve", false},         {"1200", "Geneve", false},
        {"8044", "Zürich-Fluntern", true}, {"8044", "Zürich'Fluntern", false},
        {"9000", "St.Gallen", true},       {"6592", "Sant'Antonino", true},
        {"7270", "Davos", true},           {"3000", "Berne", true},
    };
    for (const auto &c : cases) {
        const QString code = QString::fromUtf8(c.code);
        const QString town = QString::fromUtf8(c.town);
        SCOPED_TRACE((code + u' ' + town).toStdString());
        EXPECT_EQ(namesOf(code).lists(town, Spelling::exact), c.listed);
        // Whatever is exactly a name is one loosely too.
        if (c.listed) {
            EXPECT_TRUE(namesOf(code).lists(town, Spelling::loose));
        }
    }
}

} // namespace
} // namespace tarnwick
