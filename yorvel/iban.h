#pragma once

#include "accountid.h"
#include "yorvel_export.h"

namespace yorvel {

/// An IBAN of any country.
class YORVEL_EXPORT IBAN : public AccountId {
public:
    IBAN() = default;
    explicit IBAN(const QString &string);

    std::unique_ptr<AccountId> clone() const override;
    QString className() const override;
    /// `checkIBAN` of the text is 0.
    bool isValid() const override;
};

} // namespace yorvel
