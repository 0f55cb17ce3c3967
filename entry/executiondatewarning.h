#pragma once

#include <ui/hint.h>

#include <QDateTime>

#include <optional>

namespace tarnwick {

class PaymentViewModel;

/// How many days ahead the bank with institution id \a iid takes an execution date, by the
/// master data; none when it sets no limit or the master data cannot say.
std::optional<qint64> allowedExecutionDays(const QString &iid);

/// The warning an execution date deserves as it is chosen for \a model: a weekend, a bank
/// holiday for the payment's bank and type, or a date further ahead than the bank takes orders
/// (or, where it sets no limit, than a year);
/// none for a date the bank will take. It never blocks saving: past and weekend dates are the
/// validator's errors.
std::optional<Hint> executionDateWarning(const PaymentViewModel &model, const QDateTime &date);

} // namespace tarnwick
