#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

class DebitAccount;
class PaymentViewModel;

/// What the payment of \a model could not keep if it were paid from \a account: a PostFinance
/// account pays abroad only to the countries and in the currencies its master data lists, and
/// lets the payer bear all fees or pay urgently only where it says so; an account that writes no
/// ISO file pays nothing urgently. The text names the country, currency, fees and urgency to be
/// given up, as the form shows them (the bank's country only where the bank is given by its
/// address); none when the payment keeps them all.
std::optional<QString> accountSwitchRefusal(const PaymentViewModel &model,
                                            const DebitAccount &account);

/// What the payment of \a model could not keep in \a currency: the fees the payer bears all of
/// and the urgency, where its postal account's master data refuses them. None when it keeps
/// them, or the currency is the one it has.
std::optional<QString> currencySwitchRefusal(const PaymentViewModel &model,
                                             const QString &currency);

} // namespace tarnwick
