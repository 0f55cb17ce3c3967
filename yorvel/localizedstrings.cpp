/*
 * Keeps one process-wide text lookup behind a mutex, so it can be replaced while other threads ask
 * for texts.
 */
#include "localizedstrings.h"

#include <QMutex>
#include <QMutexLocker>

namespace yorvel {

namespace {

struct Registry {
    QMutex mutex;
    LocalizedStringLookup lookup;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void setLocalizedStringLookup(LocalizedStringLookup lookup)
{
    Registry &shared = registry();
    const QMutexLocker locker(&shared.mutex);
    shared.lookup = std::move(lookup);
}

QString localizedString(const QString &key)
{
    // The lookup is copied under the lock and called after its release, since a lookup that asks
    // for another text would otherwise deadlock on the non-recursive mutex.
    LocalizedStringLookup lookup;
    {
        Registry &shared = registry();
        const QMutexLocker locker(&shared.mutex);
        lookup = shared.lookup;
    }
    return lookup ? lookup(key) : QString();
}

QString localizedStringOrKey(const QString &key)
{
    const QString text = localizedString(key);
    return text.isEmpty() ? key : text;
}

} // namespace yorvel
