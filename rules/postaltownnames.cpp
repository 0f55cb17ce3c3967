#include "postaltownnames.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Spelling = PostalTownNames::Spelling;

QString looseFold(const QString &town)
{
    const QString decomposed = town.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.isLetter())
            folded.append(c);
    }
    return folded.toCaseFolded();
}

QString exactFold(const QString &town)
{
    const QString composed = town.normalized(QString::NormalizationForm_C);
    QString folded;
    folded.reserve(composed.size());
    for (const QChar c : composed) {
        if (!c.isSpace() && c != u'.')
            folded.append(c);
    }
    return folded.toCaseFolded();
}

QString fold(const QString &town, Spelling spelling)
{
    switch (spelling) {
    case Spelling::loose:
        return looseFold(town);
    case Spelling::exact:
        return exactFold(town);
    }
    return town;
}

// \a town folded whole, then before each blank or hyphen that may begin a district's number or a
// quarter ("Zürich 1", "Zürich-Fluntern"). A quarter after a hyphen begins with a capital: a
// small letter goes on one name ("La Chaux-de-Fonds" is not "La Chaux").
QStringList foldedReadings(const QString &town, Spelling spelling)
{
    const QString trimmed = town.trimmed();
    QStringList readings;
    if (trimmed.isEmpty())
        return readings;
    readings.append(fold(trimmed, spelling));
    for (qsizetype at = 1; at + 1 < trimmed.size(); ++at) {
        const QChar sign = trimmed.at(at);
        if (sign == u' ' || (sign == u'-' && trimmed.at(at + 1).isUpper()))
            readings.append(fold(trimmed.left(at), spelling));
    }
    readings.removeAll(QString());
    return readings;
}

// The abbreviations of the cantons, and Liechtenstein's, as the directory writes them after a
// town that shares its name with another.
bool isCanton(const QString &word)
{
    static const QStringList cantons = {
        u"AG"_s, u"AI"_s, u"AR"_s, u"BE"_s, u"BL"_s, u"BS"_s, u"FL"_s, u"FR"_s, u"GE"_s,
        u"GL"_s, u"GR"_s, u"JU"_s, u"LU"_s, u"NE"_s, u"NW"_s, u"OW"_s, u"SG"_s, u"SH"_s,
        u"SO"_s, u"SZ"_s, u"TG"_s, u"TI"_s, u"UR"_s, u"VD"_s, u"VS"_s, u"ZG"_s, u"ZH"_s};
    return cantons.contains(word);
}

QString withoutCanton(const QString &name)
{
    if (!name.contains(u' '))
        return name;
    static const QRegularExpression canton(u"^(.+?)\\s+\\(?([A-Z]{2})\\)?$"_s);
    const QRegularExpressionMatch match = canton.match(name);
    if (match.hasMatch() && isCanton(match.captured(2)))
        return match.captured(1);
    return name;
}

// The name before the first word that is a number: a delivery district's, with what a post-office
// box's name adds after it ("Genève 71 CS CP").
QString withoutDistrict(const QString &name)
{
    if (std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.isDigit(); }))
        return name;
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype at = 1; at < words.size(); ++at) {
        if (words.at(at).front().isDigit())
            return words.mid(0, at).join(u' ');
    }
    return name;
}

// Words that begin names of one piece rather than a town and its locality ("La Chaux-de-Fonds",
// "Bad Ragaz", "Monte Carasso", where Monte is a village of its own).
bool beginsCompoundName(const QString &word)
{
    static const QStringList words = {
        u"Alp"_s,   u"Alt"_s,   u"Bad"_s,    u"Bosco"_s,   u"Castel"_s,  u"Il"_s,
        u"Im"_s,    u"Isole"_s, u"Kleine"_s, u"Kloster"_s, u"La"_s,      u"Le"_s,
        u"Les"_s,   u"Li"_s,    u"Monte"_s,  u"Neu"_s,     u"Ospizio"_s, u"Ponte"_s,
        u"Porto"_s, u"Riva"_s,  u"Sala"_s,   u"Vico"_s,    u"Villa"_s};
    return words.contains(word);
}

// The town a locality written "Town Locality" is part of ("Davos Platz", "Bern Swisscom",
// "St. Gallen K AG"): its first words, where the last of them is a word of letters and the next
// begins with a capital; not a preposition's phrase ("Stein am Rhein", "Muri b. Bern").
QStringList townsOfLocality(const QString &name)
{
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    QStringList towns;
    if (words.size() < 2 || beginsCompoundName(words.front()))
        return towns;
    for (qsizetype end = 1; end < words.size(); ++end) {
        const QString &last = words.at(end - 1);
        const bool lettersOnly =
            std::all_of(last.cbegin(), last.cend(), [](QChar c) { return c.isLetter(); });
        if (lettersOnly && last.size() >= 3 && last.front().isUpper() &&
            words.at(end).front().isUpper())
            towns.append(words.mid(0, end).join(u' '));
    }
    return towns;
}

// The abbreviations the directory writes, written out: a name may have more than one such form.
QStringList writtenOut(const QString &name)
{
    static const std::pair<QRegularExpression, QString> always[] = {
        {QRegularExpression(u"(?<!\\w)St\\. ?"_s), u"Sankt "_s},
        {QRegularExpression(u"(^|-)St-"_s), u"\\1Saint-"_s},
        {QRegularExpression(u"(^|-)Ste-"_s), u"\\1Sainte-"_s},
        {QRegularExpression(u"(?<!\\w)Sta\\. ?"_s), u"Santa "_s},
        {QRegularExpression(u"(?<!\\w)b\\. "_s), u"bei "_s},
    };
    QStringList forms;
    // Every abbreviation has its dot or its hyphen.
    if (!name.contains(u'.') && !name.contains(u'-'))
        return forms;
    static const QRegularExpression saint(u"(?<!\\w)S\\. ?"_s);
    static const QRegularExpression saintBeforeVowel(u"(?<!\\w)S\\. ?(?=[AEIOU])"_s);
    QString common = name;
    for (const auto &[abbreviation, word] : always)
        common.replace(abbreviation, word);
    if (common.contains(saint)) {
        // Italian elides before a vowel: "S. Antonino" is "Sant'Antonino".
        if (common.contains(saintBeforeVowel))
            forms.append(QString(common).replace(saintBeforeVowel, u"Sant'"_s));
        forms.append(QString(common).replace(saint, u"San "_s));
    } else if (common != name) {
        forms.append(common);
    }
    return forms;
}

// The towns that go by a name in each of the national languages they are known in, by the name
// the directory lists them under.
const QHash<QString, QStringList> &otherLanguages()
{
    static const QHash<QString, QStringList> names = {
        {u"Basel"_s, {u"Bâle"_s, u"Basilea"_s}},
        {u"Bellinzona"_s, {u"Bellenz"_s}},
        {u"Bern"_s, {u"Berne"_s, u"Berna"_s}},
        {u"Brig"_s, {u"Brigue"_s, u"Briga"_s}},
        {u"Chur"_s, {u"Coire"_s, u"Coira"_s, u"Cuira"_s}},
        {u"Delémont"_s, {u"Delsberg"_s}},
        {u"Düdingen"_s, {u"Guin"_s}},
        {u"Estavayer-le-Lac"_s, {u"Stäffis am See"_s}},
        {u"Fribourg"_s, {u"Freiburg"_s, u"Friburgo"_s}},
        {u"Genève"_s, {u"Genf"_s, u"Ginevra"_s}},
        {u"Glarus"_s, {u"Glaris"_s, u"Glarona"_s}},
        {u"Gurmels"_s, {u"Cormondes"_s}},
        {u"Kerzers"_s, {u"Chiètres"_s}},
        {u"La Neuveville"_s, {u"Neuenstadt"_s}},
        {u"Lausanne"_s, {u"Losanna"_s}},
        {u"Leuk"_s, {u"Loèche"_s}},
        {u"Leukerbad"_s, {u"Loèche-les-Bains"_s}},
        {u"Luzern"_s, {u"Lucerne"_s, u"Lucerna"_s}},
        {u"Martigny"_s, {u"Martinach"_s}},
        {u"Moutier"_s, {u"Münster"_s}},
        {u"Murten"_s, {u"Morat"_s}},
        {u"Neuchâtel"_s, {u"Neuenburg"_s}},
        {u"Payerne"_s, {u"Peterlingen"_s}},
        {u"Plaffeien"_s, {u"Planfayon"_s}},
        {u"Porrentruy"_s, {u"Pruntrut"_s}},
        {u"Schaffhausen"_s, {u"Schaffhouse"_s, u"Sciaffusa"_s}},
        {u"Schwyz"_s, {u"Schwytz"_s, u"Svitto"_s}},
        {u"Scuol"_s, {u"Schuls"_s}},
        {u"Sierre"_s, {u"Siders"_s}},
        {u"Sion"_s, {u"Sitten"_s}},
        {u"Solothurn"_s, {u"Soleure"_s, u"Soletta"_s}},
        {u"St. Gallen"_s, {u"Saint-Gall"_s, u"San Gallo"_s}},
        {u"St. Moritz"_s, {u"Saint-Moritz"_s, u"San Murezzan"_s}},
        {u"Thun"_s, {u"Thoune"_s}},
        {u"Visp"_s, {u"Viège"_s}},
        {u"Zug"_s, {u"Zoug"_s, u"Zugo"_s}},
        {u"Zürich"_s, {u"Zurich"_s, u"Zurigo"_s}},
    };
    return names;
}

QString withUmlautsWrittenOut(const QString &name)
{
    QString written = name;
    for (const auto &[umlaut, out] :
         {std::pair(u"ä"_s, u"ae"_s), std::pair(u"ö"_s, u"oe"_s), std::pair(u"ü"_s, u"ue"_s),
          std::pair(u"Ä"_s, u"Ae"_s), std::pair(u"Ö"_s, u"Oe"_s), std::pair(u"Ü"_s, u"Ue"_s)})
        written.replace(umlaut, out);
    return written;
}

// The canton a name of the directory names after its town ("Mauren FL", "Grüt (Gossau ZH)");
// empty for none.
QString cantonOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !(trimmed.back().isUpper() || trimmed.back() == u')'))
        return {};
    static const QRegularExpression canton(u"\\b([A-Z]{2})\\)?$"_s);
    const QRegularExpressionMatch match = canton.match(trimmed);
    return match.hasMatch() && isCanton(match.captured(1)) ? match.captured(1) : QString();
}

// Names, each with the canton of the listed name it was made from.
class NameList {
public:
    void add(const QString &name, const QString &canton)
    {
        const QString trimmed = name.simplified();
        if (trimmed.isEmpty())
            return;
        if (const qsizetype known = m_names.indexOf(trimmed); known >= 0) {
            // A name that some listed town has without a canton counts for every canton.
            if (canton.isEmpty())
                m_cantons[known].clear();
            return;
        }
        m_names.append(trimmed);
        m_cantons.append(canton);
    }
    const QStringList &names() const { return m_names; }
    const QStringList &cantons() const { return m_cantons; }

private:
    QStringList m_names;
    QStringList m_cantons;
};

// The names one piece of a listed name (either side of a "/") goes by in the directory's own
// words: itself, without its district, its brackets or its canton, and a locality's town.
void addDirectoryForms(const QString &piece, const QString &canton, NameList &names)
{
    static const QRegularExpression bracketed(u"^(.*?)\\s*\\(([^)]*)\\)\\s*(.*)$"_s);
    const QString name = withoutDistrict(piece.trimmed());
    names.add(piece, canton);
    QStringList bases = {name};
    if (const QRegularExpressionMatch match =
            name.contains(u'(') ? bracketed.match(name) : QRegularExpressionMatch();
        match.hasMatch()) {
        // "Aproz (Nendaz)": the locality, and the town it is part of.
        bases.append((match.captured(1) + u' ' + match.captured(3)).simplified());
        bases.append(match.captured(2).simplified());
    }
    for (const QString &base : std::as_const(bases)) {
        const QString town = withoutCanton(base);
        names.add(base, canton);
        names.add(town, canton);
        for (const QString &locality : townsOfLocality(town))
            names.add(locality, canton);
    }
}

} // namespace

PostalTownNames::PostalTownNames(const QStringList &listed)
{
    NameList names;
    for (const QString &town : listed)
        names.add(town, cantonOf(town));
    for (const QString &town : listed) {
        const QString canton = cantonOf(town);
        addDirectoryForms(town, canton, names);
        if (town.contains(u'/')) {
            for (const QString &piece : town.split(u'/', Qt::SkipEmptyParts))
                addDirectoryForms(piece, canton, names);
        }
    }
    // The directory's forms as people write them out, and in the other languages.
    for (qsizetype index = 0, made = names.names().size(); index < made; ++index) {
        const QString name = names.names().at(index);
        const QString canton = names.cantons().at(index);
        for (const QString &form : writtenOut(name))
            names.add(form, canton);
        for (const QString &other : otherLanguages().value(name))
            names.add(other, canton);
    }
    for (qsizetype index = 0, made = names.names().size(); index < made; ++index)
        names.add(withUmlautsWrittenOut(names.names().at(index)), names.cantons().at(index));
    m_names = names.names();
    m_cantons = names.cantons();
    m_looseNames.reserve(m_names.size());
    for (const QString &name : std::as_const(m_names))
        m_looseNames.append(looseFold(name));
}

bool PostalTownNames::lists(const QString &town, Spelling spelling) const
{
    if (m_names.isEmpty())
        return false;
    const QStringList readings = foldedReadings(town, spelling);
    // A town written with its canton is only a town of that canton: "Mauren TG" is not
    // Liechtenstein's "Mauren FL", "Brügg BE" not "Brugg AG".
    const QString canton = cantonOf(town);
    for (qsizetype index = 0; index < m_names.size(); ++index) {
        if (!canton.isEmpty() && !m_cantons.at(index).isEmpty() && m_cantons.at(index) != canton)
            continue;
        const QString name =
            spelling == Spelling::loose ? m_looseNames.at(index) : exactFold(m_names.at(index));
        if (!name.isEmpty() && readings.contains(name))
            return true;
    }
    return false;
}

bool PostalTownNames::isName(const QString &town, const QString &name, Spelling spelling)
{
    const QString wanted = fold(name, spelling);
    return !wanted.isEmpty() && foldedReadings(town, spelling).contains(wanted);
}

QString PostalTownNames::municipalityOf(const QString &municipality, const QString &locality,
                                        const QString &country)
{
    // Liechtenstein's localities carry no abbreviation, but all lie in what the Post writes FL.
    const QString canton = country == u"LI" ? u"FL"_s : cantonOf(locality);
    if (canton.isEmpty() || !cantonOf(municipality).isEmpty())
        return municipality;
    return municipality + u" ("_s + canton + u')';
}

} // namespace tarnwick
