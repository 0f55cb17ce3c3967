#pragma once

#include <QString>

namespace tarnwick {

/// The check digits of a QR-bill reference: MOD 97-10 for an RF creditor reference, the
/// recursive modulo 10 for any other. The length is not tested.
class QRReferenceValidator {
public:
    QRReferenceValidator() = delete;
    static bool isValid(const QString &reference);
};

} // namespace tarnwick
