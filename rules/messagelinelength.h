#pragma once

#include <model/debitaccountcodes.h>
#include <model/storedcodes.h>

#include <optional>

namespace tarnwick {

/// The longest message line a payment of form \a type may have when its debit account writes
/// files in \a format; -1 when the form sets no limit.
int maxMessageLineLength(PaymentViewType type, std::optional<DebitAccountFormat> format);

} // namespace tarnwick
