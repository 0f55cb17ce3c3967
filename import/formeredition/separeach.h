#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

/// Whether a credit transfer can go by SEPA: a BIC, euros, a valid IBAN of a SEPA country and a
/// bank in the SEPA bank list. Reads the master data with blocking calls on its context.
class SEPAReach {
public:
    explicit SEPAReach(platform::ObjectContext *masterData);

    std::optional<bool> isBic;
    std::optional<QString> clearingID;
    QString currency;
    QString accountNumber;

    bool isSEPA() const;

private:
    platform::ObjectContext *m_masterData;
};

} // namespace tarnwick
