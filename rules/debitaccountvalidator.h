#pragma once

#include "debitaccountibanvalidator.h"

#include <memory>
#include <optional>
#include <set>

namespace tarnwick {

class DebitAccountViewModel;

/// Says which checks a debit account, as its view model holds it, fails; shows nothing itself.
class DebitAccountValidator {
public:
    /// The checks, numbered as their error codes.
    enum class Error {
        emptyName = 0,
        emptyTemplate = 1,
        emptyFormat = 2,
        emptyAddressName = 3,
        emptyPostalCode = 4,
        emptyCity = 5,
        storageInvalid = 6,
        invalidIBAN = 7,
        invalidFeeIBAN = 8,
    };
    using Errors = std::set<Error>;

    /// All nine checks.
    static const Errors &all();

    explicit DebitAccountValidator(std::shared_ptr<const DebitAccountIBANValidator> ibanValidator);

    const DebitAccountIBANValidator &ibanValidator() const { return *m_ibanValidator; }

    /// The checks of \a checks that \a model fails; checks not asked for are not made. Blocks
    /// while the bank of an account number is looked up on a worker. Texts count as empty only
    /// when they have no characters at all; the holder's name when none of its characters
    /// reaches a file.
    Errors validate(const DebitAccountViewModel &model, const Errors &checks) const;

    /// Why the IBAN check of \a number fails, waiting for its answer; none when it passes.
    std::optional<DebitAccountIBANValidator::Error> ibanError(const QString &number) const;

private:
    bool isInvalidIBAN(const QString &number) const { return ibanError(number).has_value(); }

    std::shared_ptr<const DebitAccountIBANValidator> m_ibanValidator;
};

} // namespace tarnwick
