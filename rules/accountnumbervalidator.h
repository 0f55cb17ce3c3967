#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

/// The account checks of the red and orange payment slips.
class AccountNumberValidator {
public:
    enum class Result { mismatch, invalid, wrongCurrency, valid };

    AccountNumberValidator() = delete;

    /// Any postal account in the written form "NN-N…-N".
    static Result checkRedSlipAccount(const QString &text);
    /// A postal account beginning "01" for francs or "03" for euros.
    static Result checkOrangeSlipAccount(const QString &text,
                                         const std::optional<QString> &currency);
};

} // namespace tarnwick
