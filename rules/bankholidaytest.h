#pragma once

#include <model/storedcodes.h>

#include <QDate>
#include <QString>

#include <functional>

namespace tarnwick {

/// Tells whether \a day is a bank holiday for the bank with the clearing number \a iid (empty
/// for none) and the kind of payment \a type. Weekends are the caller's business.
using BankHolidayTest = std::function<bool(QDate day, const QString &iid, PaymentViewType type)>;

/// Asks the bank-holiday test in force.
bool isBankHolidayFor(QDate day, const QString &iid, PaymentViewType type);

/// Puts \a test in force; none puts back the default, the holidays of the master data.
void setBankHolidayTest(BankHolidayTest test);

} // namespace tarnwick
