/*
 * Builds the payments observer for one document, deriving its reminders list name from the
 * document's path, and hands ownership to the caller as a plain QObject.
 */
#include "paymentsobserver.h"

#include "document.h"

#include <preferences/notificationscreator.h>
#include <preferences/notificationspaymentsobserver.h>
#include <preferences/reminderscreator.h>

namespace tarnwick {

std::unique_ptr<QObject> makePaymentsObserver(Document &document)
{
    return std::make_unique<NotificationsPaymentsObserver>(
        NotificationsPaymentsObserver::remindersListName(document.filePath()), document.filePath(),
        document.managedObjectContext(), NotificationsCreator::shared(),
        RemindersCreator::sharedStore());
}

} // namespace tarnwick
