#include "accountnumbervalidator.h"

#include "postaccountnumberformatter.h"

#include <platform/text.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

using Result = AccountNumberValidator::Result;

Result AccountNumberValidator::checkRedSlipAccount(const QString &text)
{
    static const QRegularExpression form =
        platform::unicodeRegularExpression(u"^\\d{2}-\\d{1,6}-\\d$"_s);
    if (!form.match(text).hasMatch())
        return Result::mismatch;
    return PostAccountNumberFormatter().objectValue(text) ? Result::valid : Result::invalid;
}

Result AccountNumberValidator::checkOrangeSlipAccount(const QString &text,
                                                      const std::optional<QString> &currency)
{
    static const QRegularExpression form =
        platform::unicodeRegularExpression(u"^0[13]-\\d{1,6}-\\d$"_s);
    if (!form.match(text).hasMatch())
        return Result::mismatch;
    if (!PostAccountNumberFormatter().objectValue(text))
        return Result::invalid;
    const QString upperCurrency = currency ? currency->toUpper() : QString();
    if (text.startsWith(u"01"_s) && upperCurrency == u"CHF"_s)
        return Result::valid;
    if (text.startsWith(u"03"_s) && upperCurrency == u"EUR"_s)
        return Result::valid;
    return Result::wrongCurrency;
}

} // namespace tarnwick
