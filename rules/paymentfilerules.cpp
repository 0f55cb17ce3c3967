#include "paymentfilerules.h"

#include <model/storedcodes.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

bool PaymentFileRules::isSEPA(PaymentKind kind, qint32 rawServiceLevelCode)
{
    return kind == PaymentKind::foreignSEPA || rawServiceLevelCode == rawValue(ServiceLevel::sepa);
}

bool PaymentFileRules::isSEPACurrency(const QString &currency)
{
    return currency.toUpper() == u"EUR"_s;
}

bool PaymentFileRules::keepsEndToEndID(const std::optional<QString> &endToEndID, bool isSEPA)
{
    // The identification is written as stored, not sanitised.
    if (!endToEndID || endToEndID->isEmpty())
        return true;
    return isSEPA ? isSEPAIdentifier(*endToEndID) : isSwiftIdentifier(*endToEndID);
}

bool PaymentFileRules::isSEPAIdentifier(const QString &text)
{
    return isSwiftIdentifier(text) && !text.startsWith(u'/') && !text.endsWith(u'/') &&
           !text.contains(u"//"_s);
}

bool PaymentFileRules::isSwiftIdentifier(const QString &text)
{
    // The schema's pattern, but for its other blanks (\p{Zs}), which the SWIFT set has not.
    static constexpr QStringView signs = u"+?/-:().,'| ";
    const bool allowed = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
               signs.contains(c);
    });
    return allowed && !text.isEmpty() && text.size() <= longestEndToEndID && text.front() != u' ' &&
           text.back() != u' ';
}

} // namespace tarnwick
