/*
 * Derives the names by which a calendar recognises a list and its reminders, from the arguments
 * alone, so the same list and day give the same identifier again.
 */
#include "reminderstore.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

ReminderStore::~ReminderStore() = default;

QString ReminderStore::listKey(const QString &title, const QString &owner)
{
    // The prefixes keep a title and an owner of the same text from sharing a key.
    const QString name = owner.isEmpty() ? u"title:"_s + title : u"file:"_s + owner;
    return QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QString ReminderStore::reminderUid(const QString &listKey, QDate day)
{
    return listKey + u'-' + day.toString(u"yyyyMMdd"_s) + u"@tarnwick"_s;
}

} // namespace tarnwick::platform
