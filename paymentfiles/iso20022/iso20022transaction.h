#pragma once

#include "iso20022serialization.h"

#include <rules/ibanvalidator.h>

namespace tarnwick {

class Payment;

/// Writes one payment as the credit-transfer transaction "CdtTrfTxInf".
class ISO20022Serialization::TransactionInformation {
public:
    explicit TransactionInformation(const Environment &environment);

    /// `writesPaymentType` when the enclosing block has no "PmtTpInf" of its own. Stores
    /// generated identifiers into the payment, and for a red slip without creditor agent the
    /// bank of a Swiss IBAN as its agent, also when a later step fails.
    platform::Expected<XMLElement, Error> serialize(Payment &payment, bool writesPaymentType) const;

private:
    const Environment &m_environment;
    IBANValidator m_swissIBANs;
    IBANValidator m_anyIBANs;
};

} // namespace tarnwick
