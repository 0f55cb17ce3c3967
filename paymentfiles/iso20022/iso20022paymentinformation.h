#pragma once

#include "iso20022serialization.h"

#include <QString>

#include <optional>

namespace tarnwick {

class DebitAccount;
class PaymentsGroup;

/// Writes the payment-type element "PmtTpInf" of a block or of one transaction.
class ISO20022Serialization::PaymentType {
public:
    struct PaymentTypeInformation {
        /// The service-level code.
        std::optional<QString> service;
        std::optional<bool> isSalary;
        /// The local-instrument code.
        std::optional<QString> code;
        bool isHighPrio = false;
    };

    /// An element without children when nothing applies; the schema takes it.
    XMLElement serialize(const PaymentTypeInformation &information) const;
};

/// Writes one group of an order as the payment-information block "PmtInf".
class ISO20022Serialization::PaymentInformation {
public:
    explicit PaymentInformation(const Environment &environment);

    /// Stores a generated identifier into a group that has none; fails on a group without
    /// execution date, on a debit account without name, number or institution, and with the
    /// failures of the transactions.
    platform::Expected<XMLElement, Error> serialize(PaymentsGroup &group,
                                                    const DebitAccount &account) const;
    /// The block as `serialize` makes it, without its transactions, which follow the elements
    /// it holds; the same identifier and failures but those of the transactions.
    platform::Expected<XMLElement, Error> serializeHead(PaymentsGroup &group,
                                                        const DebitAccount &account) const;
    /// Whether each transaction of \a group says its own payment type, as the block says
    /// none.
    static bool transactionsWritePaymentType(const PaymentsGroup &group);

private:
    const Environment &m_environment;
};

} // namespace tarnwick
