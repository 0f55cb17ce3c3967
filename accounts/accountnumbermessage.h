#pragma once

#include <rules/debitaccountibanvalidator.h>

#include <QString>

namespace tarnwick {

/// The hint of an account-number field of the debit-account editor for \a error: the check that
/// failed, in the user's words. \a fallbackKey names the field's general text, for a failure
/// that has nothing more particular to say.
QString describeAccountNumberError(const DebitAccountIBANValidator::Error &error,
                                   const QString &fallbackKey);

} // namespace tarnwick
