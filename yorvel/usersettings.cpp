/*
 * Keeps one shared lookup behind a mutex, and reads go through whichever was installed last.
 */
#include "usersettings.h"

#include <QMutex>
#include <QMutexLocker>

namespace yorvel {

namespace {

struct Registry {
    QMutex mutex;
    UserSettingLookup lookup;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void setUserSettingLookup(UserSettingLookup lookup)
{
    Registry &shared = registry();
    const QMutexLocker locker(&shared.mutex);
    shared.lookup = std::move(lookup);
}

std::optional<QString> userSetting(const QString &key)
{
    // Copied under the lock but called after its release, so a lookup may re-enter these functions
    // without deadlocking.
    UserSettingLookup lookup;
    {
        Registry &shared = registry();
        const QMutexLocker locker(&shared.mutex);
        lookup = shared.lookup;
    }
    // Calling an empty std::function would throw.
    return lookup ? lookup(key) : std::nullopt;
}

} // namespace yorvel
