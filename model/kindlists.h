#pragma once

#include "storedcodes.h"

#include <QString>

#include <array>
#include <optional>

namespace tarnwick {

/// The payment forms a user can choose, in the order of the payment-type popups: the QR bill
/// first, as every Swiss bill now is one, and the slips the banks no longer take last. The cash
/// form is left out. A popup position is not the raw value.
inline constexpr std::array<PaymentViewType, 5> selectablePaymentViewTypes = {
    PaymentViewType::qr, PaymentViewType::national, PaymentViewType::international,
    PaymentViewType::orange, PaymentViewType::red};

/// The popup position of a form; none for a form the popups do not offer.
std::optional<qsizetype> selectableTypeIndex(PaymentViewType type);
/// The key of the text the popups show for a form.
QString paymentViewTypeTitleKey(PaymentViewType type);
/// The form the popup shows for a stored raw value: its own, or `qr` when there is none or the
/// popups do not offer it.
PaymentViewType selectableTypeForStoredValue(const std::optional<qint64> &raw);

/// The ISO 20022 code of a charge bearer ("DEBT", "CRED", "SHAR", "SLEV").
QString chargeBearerISOCode(ChargeBearer bearer);
/// The ISO 20022 code of a service level ("SEPA", "PRPT", "SDVA", "URGP").
QString serviceLevelISOCode(ServiceLevel level);
/// The code the former ZRB software wrote for a charge bearer ("CHG/OUR", "CHG/BEN",
/// "CHG/SHA"; "" for `slev`, which thus fits any text).
QString chargeBearerZRBCode(ChargeBearer bearer);
/// The stored raw value for a charge-bearer field of a CSV line (trimmed of spaces and tabs,
/// any case); 0 when no bearer has that code.
qint32 rawChargeBearerFromCSV(const QString &field);
/// The stored raw value for a ZRB record's instruction text (any case, code at its start);
/// 0 when the record has none.
qint32 rawChargeBearerFromZRB(const std::optional<QString> &instruction);

} // namespace tarnwick
