#pragma once

#include <QDateTime>

namespace tarnwick::platform {
class ObjectContext;
}

namespace tarnwick {

/// The execution date proposed for a new payment in a document. Until the new-payment
/// preferences exist this is today, at the start of the day in local time.
QDateTime defaultExecutionDate(platform::ObjectContext *context = nullptr);

} // namespace tarnwick
