#pragma once

#include "iban.h"
#include "yorvel_export.h"

namespace yorvel {

/// An IBAN of Switzerland or Liechtenstein: clearing number and account inside it.
class YORVEL_EXPORT SwissIBAN : public IBAN {
public:
    SwissIBAN() = default;
    explicit SwissIBAN(const QString &string);

    std::unique_ptr<AccountId> clone() const override;
    QString className() const override;
    /// `checkSwissIBAN` of the text is 0.
    bool isValid() const override;
    /// Characters 4 to 8 when valid.
    std::optional<ClearingId> clearingId() const override;
    /// The 12 characters of the account, 9 to 20, when valid.
    std::optional<AccountId> accountId() const;
};

} // namespace yorvel
