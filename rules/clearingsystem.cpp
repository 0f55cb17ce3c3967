/*
 * Finds the clearing system of a country in a fixed table and decides whether a typed bank number
 * belongs to it. `of` and `all` turn rows of that table into ClearingSystem values through `made`.
 * On such a value `normalized` strips separators, then tests the length, then runs the test its
 * `check` names; the order matters, since the helpers index fixed positions without looking at the
 * size. `form` words the same requirement for the user, so a new Check needs a branch in both
 * switches.
 */
#include "clearingsystem.h"

#include <resources/localizedstrings.h>

#include <QList>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Check = ClearingSystem::Check;

// Holds pointers to literals rather than QStrings so that the table can be constexpr. The lengths
// count characters after the separators are gone.
struct KnownSystem {
    const char16_t *country;
    const char16_t *code;
    const char16_t *name;
    int shortest;
    int longest;
    Check check;
};

// The systems of ISO 20022's external code list by the countries whose banks they name, with
// the length of a member's number as that list gives it.
constexpr std::array<KnownSystem, 22> knownSystems{{
    {u"AT", u"ATBLZ", u"Bankleitzahl", 5, 5, Check::none},
    {u"AU", u"AUBSB", u"BSB number", 6, 6, Check::none},
    {u"CA", u"CACPA", u"routing number", 9, 9, Check::canadianRouting},
    {u"CN", u"CNAPS", u"CNAPS code", 12, 12, Check::none},
    {u"DE", u"DEBLZ", u"Bankleitzahl", 8, 8, Check::none},
    {u"ES", u"ESNCC", u"código de entidad", 8, 9, Check::none},
    {u"GB", u"GBDSC", u"sort code", 6, 6, Check::none},
    {u"GR", u"GRBIC", u"HEBIC", 7, 7, Check::none},
    {u"HK", u"HKNCC", u"bank code", 3, 3, Check::none},
    {u"IE", u"IENCC", u"sort code", 6, 6, Check::none},
    {u"IN", u"INFSC", u"IFSC", 11, 11, Check::ifsc},
    {u"IT", u"ITNCC", u"codice ABI e CAB", 10, 10, Check::none},
    {u"JP", u"JPZGN", u"Zengin code", 7, 7, Check::none},
    {u"NZ", u"NZNCC", u"bank code", 6, 6, Check::none},
    {u"PL", u"PLKNR", u"numer rozliczeniowy", 8, 8, Check::polishSortCode},
    {u"PT", u"PTNCC", u"código do banco", 8, 8, Check::none},
    {u"RU", u"RUCBC", u"BIK", 9, 9, Check::none},
    {u"SE", u"SESBA", u"clearingnummer", 4, 5, Check::none},
    {u"SG", u"SGIBG", u"bank code", 7, 7, Check::none},
    {u"TW", u"TWNCC", u"bank code", 7, 7, Check::none},
    {u"US", u"USABA", u"ABA routing number", 9, 9, Check::aba},
    {u"ZA", u"ZANCC", u"branch code", 6, 6, Check::none},
}};

// The braces fill ClearingSystem by position: code, name, country, while a table row begins with
// the country. All three are strings, so a changed order in the struct would still compile and put
// them in the wrong fields.
ClearingSystem made(const KnownSystem &known)
{
    return ClearingSystem{QString::fromUtf16(known.code),
                          QString::fromUtf16(known.name),
                          QString::fromUtf16(known.country),
                          known.shortest,
                          known.longest,
                          known.check};
}

// Takes ASCII digits only. QChar::isDigit would also accept digits of other scripts, for which
// `digit` gives values far outside 0 to 9.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The test for emptiness is needed because std::all_of is true for an empty range.
bool isDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
}

// What people type between the groups of a number: blanks of any width and dashes of any length.
bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'\t':
    case 0x00A0: // no-break space
    case 0x2009: // thin space
    case 0x202F: // narrow no-break space
    case u'-':
    case 0x2010: // hyphen
    case 0x2011: // non-breaking hyphen
    case 0x2012: // figure dash
    case 0x2013: // en dash
    case 0x2014: // em dash
    case 0x2212: // minus sign
        return true;
    default:
        return false;
    }
}

// Expects a character that `isDigit` accepts; callers check the whole text with `isDigits` first.
int digit(QChar c)
{
    return c.unicode() - u'0';
}

// An ABA routing number: its nine digits weighted 3, 7, 1 add up to a multiple of ten.
bool hasABACheckDigit(const QString &number)
{
    // 123456780 gives 3+14+3+12+35+6+21+56+0 = 150 and passes. The number must already be nine
    // digits long, since `at` is asked for each place.
    static constexpr std::array<int, 9> weights = {3, 7, 1, 3, 7, 1, 3, 7, 1};
    int sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i)
        sum += digit(number.at(qsizetype(i))) * weights.at(i);
    return sum % 10 == 0;
}

// A Polish sort code: the eighth digit makes the first seven, weighted 3, 9, 7, 1, 3, 9, 7, up
// to a multiple of ten.
bool hasPolishCheckDigit(const QString &number)
{
    static constexpr std::array<int, 7> weights = {3, 9, 7, 1, 3, 9, 7};
    int sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i)
        sum += digit(number.at(qsizetype(i))) * weights.at(i);
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten. For 1234567
    // the sum is 3+18+21+4+15+54+49 = 164, so the eighth digit must be 6.
    return (10 - sum % 10) % 10 == digit(number.at(7));
}

// Small letters fail here; `normalized` has raised them to capitals before.
bool isASCIILetterOrDigit(QChar c)
{
    return isDigit(c) || (c >= u'A' && c <= u'Z');
}

bool hasIFSCForm(const QString &code)
{
    // Needs at least five characters for these offsets; the length of 11 in the table row, tested
    // before the call, guarantees them.
    return std::all_of(code.cbegin(), code.cbegin() + 4,
                       [](QChar c) { return c >= u'A' && c <= u'Z'; }) &&
           code.at(4) == u'0' && std::all_of(code.cbegin() + 5, code.cend(), isASCIILetterOrDigit);
}

} // namespace

// Ignores case but not blanks: "us" finds a system, " US" finds none.
std::optional<ClearingSystem> ClearingSystem::of(const QString &country)
{
    const QString code = country.toUpper();
    for (const KnownSystem &known : knownSystems) {
        if (code == QStringView(known.country))
            return made(known);
    }
    return std::nullopt;
}

const QList<ClearingSystem> &ClearingSystem::all()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference.
    static const QList<ClearingSystem> systems = [] {
        QList<ClearingSystem> list;
        for (const KnownSystem &known : knownSystems)
            list.append(made(known));
        return list;
    }();
    return systems;
}

std::optional<QString> ClearingSystem::normalized(const QString &number) const
{
    QString text;
    text.reserve(number.size());
    for (const QChar c : number) {
        if (!isSeparator(c))
            text.append(c.toUpper());
    }
    // A Canadian routing number as cheques print it: transit number, dash, institution.
    if (check == Check::canadianRouting) {
        // Looks at the typed text, not at the stripped one, because only the place of the
        // separator tells the printed form from the electronic one. "12345-678" becomes 0, 678,
        // 12345, that is 067812345. This has to come before the length test, which would refuse
        // the eight digits left after stripping.
        const QString trimmed = number.trimmed();
        if (trimmed.size() == 9 && isSeparator(trimmed.at(5)) &&
            isDigits(QStringView(trimmed).left(5)) && isDigits(QStringView(trimmed).mid(6)))
            text = u'0' + trimmed.mid(6) + trimmed.left(5);
    }
    if (text.size() < shortest || text.size() > longest)
        return std::nullopt;
    switch (check) {
    case Check::none:
        return isDigits(text) ? std::optional(text) : std::nullopt;
    case Check::aba:
        // `isDigits` stands first so that the weighted sum is only taken over real digits; the
        // Polish case relies on the same order.
        return isDigits(text) && hasABACheckDigit(text) ? std::optional(text) : std::nullopt;
    case Check::polishSortCode:
        return isDigits(text) && hasPolishCheckDigit(text) ? std::optional(text) : std::nullopt;
    case Check::ifsc:
        return hasIFSCForm(text) ? std::optional(text) : std::nullopt;
    case Check::canadianRouting:
        return isDigits(text) && text.front() == u'0' ? std::optional(text) : std::nullopt;
    }
    return std::nullopt;
}

QString ClearingSystem::form() const
{
    // Two rows of the table, ES and SE, have a range of lengths; the others name a single count.
    const auto digits = [this] {
        if (shortest == longest)
            return LocalizedStrings::lookup(u"clearing_system.form.digits"_s)
                .replace(u"${COUNT}"_s, QString::number(shortest));
        return LocalizedStrings::lookup(u"clearing_system.form.digits_range"_s)
            .replace(u"${SHORTEST}"_s, QString::number(shortest))
            .replace(u"${LONGEST}"_s, QString::number(longest));
    };
    switch (check) {
    case Check::none:
        return digits();
    case Check::aba:
    case Check::polishSortCode:
        // The phrase for the count is put inside the phrase about the check digit, so the
        // translations must keep the ${FORM} placeholder.
        return LocalizedStrings::lookup(u"clearing_system.form.check_digit"_s)
            .replace(u"${FORM}"_s, digits());
    case Check::ifsc:
        return LocalizedStrings::lookup(u"clearing_system.form.ifsc"_s);
    case Check::canadianRouting:
        return LocalizedStrings::lookup(u"clearing_system.form.canadian_routing"_s);
    }
    return digits();
}

} // namespace tarnwick
