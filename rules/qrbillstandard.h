#pragma once

#include "qrbill.h"

#include <QStringList>

#include <optional>

namespace tarnwick {

/// The rules of the Swiss QR-bill standard for the fields of a payload: lengths, the Latin
/// character set, the forms of IBAN, amount, currency and references, the address types and
/// which fields each type needs or leaves empty, and the reference type each kind of IBAN takes.
/// What the rules leave open (any case of "SPC" and "EPD", combined addresses) is taken as real
/// bills send it.
class QRBillStandard {
public:
    QRBillStandard() = delete;

    /// The first field of \a lines that breaks a rule, with what is wrong, in the order of the
    /// payload; nothing when all hold. \a lines has the 31 required lines.
    static std::optional<QRBill::Error> firstViolation(const QStringList &lines);
};

} // namespace tarnwick
