#pragma once

#include <model/basepayment.h>

namespace tarnwick {

/// The copy of \a payment the program makes (see `Payment::copy`): dated by the new-payment
/// preferences unless it keeps its original's date, and complete when it passes the payment
/// checks, unless \a isDone decides. \a targets keeps the accounts and tags of `into` found
/// over a run of copies.
Payment *copyPayment(Payment &payment, bool keepingExecutionDate,
                     platform::ObjectContext *into = nullptr, const Payment::DoneCheck &isDone = {},
                     Payment::CopyTargets *targets = nullptr);

} // namespace tarnwick
