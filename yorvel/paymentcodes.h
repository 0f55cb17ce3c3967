#pragma once

#include "yorvel_export.h"

#include <platform/decimal.h>

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace yorvel {

// The former edition's vocabulary of payment types and codes. A payment type is the number of a
// payment form (0 to 9); an account type is a debit account's `type` (0 postal, 1 bank).

/// "CHG/OUR", "CHG/BEN", "" for 2, " " for anything else.
YORVEL_EXPORT QString dtaTaxCodeToString(std::uint32_t taxCode);
/// "OUR", "BEN", three blanks for anything else.
YORVEL_EXPORT QString ezagTaxCodeToString(std::uint32_t taxCode);

/// The name of the payment class of the type for the account type; "" when there is none.
YORVEL_EXPORT QString paymentTypeToPaymentClass(std::int64_t paymentType,
                                                std::uint64_t accountType);
/// The payment type of exactly that class (a subclass does not count); -1 for any other.
YORVEL_EXPORT std::int64_t classToPaymentType(QStringView className);
/// The type a payment takes when it moves to an account of that type; -1 when it cannot.
YORVEL_EXPORT std::int64_t paymentTypeForNewAccountType(std::int64_t paymentType,
                                                        std::uint64_t accountType);
/// Why a bank account cannot use the type (the application's text); nothing when it can.
YORVEL_EXPORT std::optional<QString> paymentTypeCompatibilityCheck(std::int64_t paymentType,
                                                                   bool bankAccount);
/// "PGI", "BGI", "PCA" or "".
YORVEL_EXPORT QString paymentTypeToIzvProduct(std::int64_t paymentType);

/// 0 a valid structured IPI reference, 1 not 20 letters and digits, 2 wrong check digits.
YORVEL_EXPORT int checkIPIMessage(const QString &text);

/// The hundredfold amount's plain text, zero-filled in front to 13 characters; a sign or a
/// remaining point stays where it falls.
YORVEL_EXPORT QString ezagString(const tarnwick::platform::Decimal &amount);

/// A running total of EZAG amounts.
class YORVEL_EXPORT EZAGTotalField {
public:
    EZAGTotalField() = default;

    /// Adds the amount and counts it.
    void addToTotal(const tarnwick::platform::Decimal &amount);

    tarnwick::platform::Decimal total() const { return m_total; }
    void setTotal(const tarnwick::platform::Decimal &total) { m_total = total; }
    std::uint64_t count() const { return m_count; }
    void setCount(std::uint64_t count) { m_count = count; }

    QString description() const;

private:
    tarnwick::platform::Decimal m_total;
    std::uint64_t m_count = 0;
};

} // namespace yorvel
