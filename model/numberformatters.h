#pragma once

#include <platform/decimal.h>

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace tarnwick {

/// An amount as the locale writes it with the ISO currency code: "CHF 1’234’567.50" in de_CH.
/// The amount is a decimal text in the C locale ("1234567.5") and reaches ICU as text, so no
/// digit is lost to binary floating point. None for a malformed amount or currency code.
std::optional<QString> currencyISOString(QStringView amount, QStringView currencyCode,
                                         const QByteArray &locale = {});

inline QString currencyISOString(const platform::Decimal &amount, QStringView currencyCode,
                                 const QByteArray &locale = {})
{
    return currencyISOString(amount.toString(), currencyCode, locale).value_or(QString());
}

} // namespace tarnwick
