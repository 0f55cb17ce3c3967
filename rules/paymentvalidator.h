#pragma once

#include <QtGlobal>

#include <set>

namespace tarnwick {

class PaymentViewModel;

/// Checks a payment view model before it is saved.
class PaymentValidator {
public:
    /// The failures a check can find; the numbers are the order of the checks.
    enum class Error : qint32 {
        dateInPast = 0,
        weekendDate = 1,
        emptyDate = 2,
        littleAmount = 3,
        bigAmount = 4,
        currencyInvalid = 5,
        currencyEmpty = 6,
        firstNumberInvalid = 7,
        firstNumberNotPost = 8,
        firstNumberEmpty = 9,
        debitAccountNil = 10,
        secondNumberEmpty = 11,
        secondNumberInvalid = 12,
        referenceNumber = 13,
        firstAddressName = 14,
        firstAddressCity = 15,
        firstAddressZIP = 16,
        secondAddressName = 17,
        secondAddressCity = 18,
        secondAddressZIP = 19,
        bic = 20,
    };
    using Errors = std::set<Error>;

    /// Every check there is.
    static Errors allChecks();

    /// The failures among `checks` that the model shows; empty when it passes. The checks
    /// themselves are not written yet, so every model passes for now.
    static Errors validate(const PaymentViewModel &model, const Errors &checks);
};

} // namespace tarnwick
