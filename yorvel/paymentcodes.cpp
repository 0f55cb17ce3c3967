/*
 * Translates payment type numbers, payment class names and tax codes into one another or into
 * short texts, checks structured references and formats amounts. Class names and types share one
 * table, which paymentTypeToPaymentClass reads forwards and classToPaymentType backwards. The
 * functions keep no state and answer unknown codes with a fallback value instead of an error.
 * EZAGTotalField holds the only changing data, a sum and the number of amounts in it.
 */
#include "paymentcodes.h"

#include "checkdigits.h"
#include "localizedstrings.h"

using namespace Qt::StringLiterals;
using tarnwick::platform::Decimal;

namespace yorvel {

QString dtaTaxCodeToString(std::uint32_t taxCode)
{
    switch (taxCode) {
    case 0:
        return u"CHG/OUR"_s;
    case 1:
        return u"CHG/BEN"_s;
    case 2:
        return QString();
    default:
        return u" "_s;
    }
}

QString ezagTaxCodeToString(std::uint32_t taxCode)
{
    switch (taxCode) {
    case 0:
        return u"OUR"_s;
    case 1:
        return u"BEN"_s;
    default:
        // Three blanks keep the text as wide as the two codes above.
        return u"   "_s;
    }
}

namespace {

struct PaymentTypeClasses {
    std::int64_t paymentType;
    const char16_t *postal;
    const char16_t *bank;
};

// Types 4, 6, 8 and 9 have no row, so both lookups treat them as unknown although
// paymentTypeForNewAccountType can return them.
constexpr PaymentTypeClasses paymentTypeClasses[] = {
    {0, u"EZAG28Payment", u"DTA826Payment"},   {1, u"EZAG22Payment", u"DTA827PzPayment"},
    {2, u"EZAG27Payment", u"DTA827BzPayment"}, {3, u"EZAG24Payment", u""},
    {5, u"EZAG37Payment", u"DTA830Payment"},   {7, u"EZAG34Payment", u""},
};

} // namespace

QString paymentTypeToPaymentClass(std::int64_t paymentType, std::uint64_t accountType)
{
    if (accountType > 1)
        return {};
    for (const auto &entry : paymentTypeClasses) {
        if (entry.paymentType == paymentType)
            return QString::fromUtf16(accountType == 0 ? entry.postal : entry.bank);
    }
    return {};
}

std::int64_t classToPaymentType(QStringView className)
{
    // Rows without a class for one of the account types hold an empty name, which an empty
    // className would match.
    if (className.isEmpty())
        return -1;
    for (const auto &entry : paymentTypeClasses) {
        if (className == QStringView(entry.postal) || className == QStringView(entry.bank))
            return entry.paymentType;
    }
    return -1;
}

std::int64_t paymentTypeForNewAccountType(std::int64_t paymentType, std::uint64_t accountType)
{
    switch (paymentType) {
    case -1:
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
        return paymentType;
    case 3:
    case 6:
        return accountType == 0 ? paymentType : -1;
    case 7:
    case 8:
        // The two types are a pair: 7 moved to account type 1 becomes 8, and 8 moved to account
        // type 0 becomes 7.
        return accountType == 0 ? 7 : accountType == 1 ? 8 : -1;
    case 9:
        return accountType == 2 ? 9 : -1;
    default:
        return -1;
    }
}

std::optional<QString> paymentTypeCompatibilityCheck(std::int64_t paymentType, bool bankAccount)
{
    if (!bankAccount)
        return std::nullopt;
    switch (paymentType) {
    case 3:
        return localizedStringOrKey(u"NoCashNationalForBanks"_s);
    case 6:
        return localizedStringOrKey(u"NoEZAGPostInternationalForBanks"_s);
    case 7:
        return localizedStringOrKey(u"NoEZAGCashInternationalForBanks"_s);
    default:
        return std::nullopt;
    }
}

QString paymentTypeToIzvProduct(std::int64_t paymentType)
{
    switch (paymentType) {
    case 1:
    case 6:
        return u"PGI"_s;
    case 2:
    case 5:
        return u"BGI"_s;
    case 7:
        return u"PCA"_s;
    default:
        return QString();
    }
}

int checkIPIMessage(const QString &text)
{
    const QString cleaned = cleanString(text);
    if (cleaned.size() != 20)
        return 1;
    // The first two characters move behind the other 18 because the modulo test counts the check
    // digits last.
    return checkMod97(cleaned.mid(2) + cleaned.left(2)) ? 0 : 2;
}

QString ezagString(const Decimal &amount)
{
    const QString text = (amount * Decimal(100)).toString();
    if (text.size() >= 13)
        return text;
    // 12 becomes 1200 and then "0000000001200". The return above keeps the fill count positive and
    // passes longer texts uncut, so the result can exceed 13 characters.
    return QString(13 - text.size(), u'0') + text;
}

void EZAGTotalField::addToTotal(const Decimal &amount)
{
    m_total += amount;
    ++m_count;
}

QString EZAGTotalField::description() const
{
    return u"<EZAGTotalField: 0x%1>\n   \ttotal:%2\n   \tcount:%3\n"_s.arg(
        QString::number(reinterpret_cast<quintptr>(this), 16), m_total.toString(),
        QString::number(m_count));
}

} // namespace yorvel
