#include "clearingsystem.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

struct KnownSystem {
    const char16_t *country;
    const char16_t *code;
    const char16_t *name;
    int digits; // 0: no fixed form
};

// The systems of ISO 20022's external code list by the countries whose banks they name.
constexpr std::array<KnownSystem, 22> knownSystems{{
    {u"AT", u"ATBLZ", u"Bankleitzahl", 5},
    {u"AU", u"AUBSB", u"BSB number", 6},
    {u"CA", u"CACPA", u"routing number", 9},
    {u"CN", u"CNAPS", u"CNAPS code", 0},
    {u"DE", u"DEBLZ", u"Bankleitzahl", 8},
    {u"ES", u"ESNCC", u"código de entidad", 0},
    {u"GB", u"GBDSC", u"sort code", 6},
    {u"GR", u"GRBIC", u"HEBIC", 0},
    {u"HK", u"HKNCC", u"bank code", 0},
    {u"IE", u"IENCC", u"sort code", 6},
    {u"IN", u"INFSC", u"IFSC", 0},
    {u"IT", u"ITNCC", u"codice ABI", 0},
    {u"JP", u"JPZGN", u"Zengin code", 0},
    {u"NZ", u"NZNCC", u"bank code", 0},
    {u"PL", u"PLKNR", u"numer rozliczeniowy", 0},
    {u"PT", u"PTNCC", u"código do banco", 0},
    {u"RU", u"RUCBC", u"BIK", 0},
    {u"SE", u"SESBA", u"clearingnummer", 0},
    {u"SG", u"SGIBG", u"bank code", 0},
    {u"TW", u"TWNCC", u"bank code", 0},
    {u"US", u"USABA", u"ABA routing number", 9},
    {u"ZA", u"ZANCC", u"branch code", 0},
}};

bool isDigits(const QString &text)
{
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The check digit of an ABA routing number: weights 3, 7, 1 over the nine digits.
bool hasABACheckDigit(const QString &number)
{
    static constexpr int weights[] = {3, 7, 1, 3, 7, 1, 3, 7, 1};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (number.at(i).unicode() - u'0') * weights[i];
    return sum % 10 == 0;
}

} // namespace

std::optional<ClearingSystem> ClearingSystem::of(const QString &country)
{
    const QString code = country.toUpper();
    for (const KnownSystem &known : knownSystems) {
        if (code == QStringView(known.country))
            return ClearingSystem{QString::fromUtf16(known.code), QString::fromUtf16(known.name),
                                  known.digits > 0 ? std::optional(known.digits) : std::nullopt};
    }
    return std::nullopt;
}

bool ClearingSystem::fits(const QString &number) const
{
    if (!digits)
        return true;
    const QString text = QString(number).remove(u' ');
    if (text.size() != *digits || !isDigits(text))
        return false;
    return code != u"USABA"_s || hasABACheckDigit(text);
}

} // namespace tarnwick
