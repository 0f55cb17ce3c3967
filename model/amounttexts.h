#pragma once

#include <platform/decimal.h>

#include <QByteArray>
#include <QString>

namespace tarnwick {

/// The amount with the ISO currency code in the locale's currency form, grouped as the locale
/// groups ("CHF 1’234.50"). Without a valid code the number stands alone in that form.
QString currencyCodeAmountText(const platform::Decimal &amount, const QString &currencyCode,
                               const QByteArray &locale = {});

/// As `currencyCodeAmountText`, with every decimal the amount has beyond the currency's: an
/// amount the bank would refuse for its third decimal is shown as it is (10.005, not 10.00).
QString exactCurrencyCodeAmountText(const platform::Decimal &amount, const QString &currencyCode,
                                    const QByteArray &locale = {});

/// The amount in the locale's accounting form without currency symbol and without grouping
/// ("1234.50", "(1234.50)" where the locale brackets debits), trimmed. The currency decides
/// the number of decimals.
QString accountingAmountText(const platform::Decimal &amount, const QString &currencyCode,
                             const QByteArray &locale = {});

} // namespace tarnwick
