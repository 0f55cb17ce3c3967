#pragma once

#include "ibanvalidator.h"

#include <QPointer>
#include <QString>

#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

/// Says whether stored or imported payment data can go as a SEPA payment: the creditor's bank
/// named by a BIC the master data lists, a euro amount, and a valid IBAN of a SEPA country.
/// The caller fills the four properties, then asks `isSEPA()`.
class SEPAChecker {
public:
    /// \a context is the master-data context the look-ups read.
    explicit SEPAChecker(platform::ObjectContext *context);

    std::optional<bool> isBic;
    /// The creditor's bank; a BIC when `isBic` is true.
    std::optional<QString> clearingID;
    QString currency;
    /// The creditor's IBAN, taken as it is (blanks are not removed).
    QString accountNumber;

    platform::ObjectContext *context() const { return m_context; }

    /// Any thread may ask. Off the context's own thread the look-ups run on a connection of
    /// their own, so a worker never waits for a thread that may be waiting for it.
    bool isSEPA() const;

private:
    bool lookUp(platform::ObjectContext &context) const;
    bool isAccountValid(const IBANValidator &validator) const;

    QPointer<platform::ObjectContext> m_context;
    IBANValidator m_ibanValidator;
};

} // namespace tarnwick
