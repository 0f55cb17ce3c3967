#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

class DebitAccount;
class PaymentViewModel;

/// What the payment of \a model could not keep if it were paid from \a account: a PostFinance
/// account pays abroad only to the countries and in the currencies its master data lists. The
/// text names the country and currency to be given up; none when the payment keeps both.
std::optional<QString> accountSwitchRefusal(const PaymentViewModel &model,
                                            const DebitAccount &account);

} // namespace tarnwick
