#include "paymentfilerules.h"

#include <model/storedcodes.h>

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

bool PaymentFileRules::keepsEndToEndID(const std::optional<QString> &endToEndID)
{
    // The identification is written as stored, not sanitised: its UTF-16 units are what the
    // schema's length counts for the characters it allows.
    return !endToEndID || endToEndID->size() <= longestEndToEndID;
}

} // namespace tarnwick
