#pragma once

#include <QtGlobal>

#include <optional>

namespace tarnwick {

/// The payment-file format of a debit account (`DebitAccount::Format`), stored in its 16-bit
/// `rawFormat`.
enum class DebitAccountFormat : qint32 { iso = 1, dta = 2 };

/// The debit advice a debit account asks for (`DebitAccount::DebitAdvice`), stored in its
/// `rawDebitAdvice`. The editor uses -1 while nothing is chosen; that is no case.
enum class DebitAccountDebitAdvice : qint32 {
    no = 0,
    single = 1,
    collectiveWithoutDetails = 2,
    collectiveWithDetails = 3,
};

/// The format stored as `raw`: 1 or 2, else none.
std::optional<DebitAccountFormat> debitAccountFormat(qint64 raw);
/// The advice stored as `raw`: 0 to 3, else none.
std::optional<DebitAccountDebitAdvice> debitAccountDebitAdvice(qint64 raw);

} // namespace tarnwick
