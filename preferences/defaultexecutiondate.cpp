#include "defaultexecutiondate.h"

#include <platform/clock.h>

namespace tarnwick {

QDateTime defaultExecutionDate(platform::ObjectContext *context)
{
    Q_UNUSED(context);
    return platform::Clock::now().date().startOfDay();
}

} // namespace tarnwick
