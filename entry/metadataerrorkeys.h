#pragma once

#include <model/storedcodes.h>
#include <rules/paymentvalidator.h>

#include <QString>

#include <optional>

namespace tarnwick {

/// The key of the text the payment's metadata pane shows for \a error on its control, for a
/// payment of \a type (none without a payment); none for an error the pane leaves to the form.
std::optional<QString> metadataErrorKey(PaymentValidator::Error error,
                                        std::optional<PaymentViewType> type);

} // namespace tarnwick
