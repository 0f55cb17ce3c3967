#include "localizedcount.h"

#include <resources/localizedstrings.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString formatCount(const QString &key, qint64 count)
{
    if (count == 1) {
        // The table answers a key it lacks with the key itself.
        const QString singular = key + u".one"_s;
        if (LocalizedStrings::lookup(singular) != singular)
            return LocalizedStrings::formatInt(singular, count);
    }
    return LocalizedStrings::formatInt(key, count);
}

} // namespace tarnwick
