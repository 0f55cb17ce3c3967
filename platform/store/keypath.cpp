/*
 * Walks a key path one key at a time: valueForKeys() feeds the result of each valueForKey() into
 * the next, and a list met on the way is mapped element by element.
 */
#include "keypath.h"

#include "managedobject.h"
#include "storevalue.h"

namespace tarnwick::platform::keypath {

namespace sv = storevalue;

QVariant valueForKey(const QVariant &base, const QString &key, Missing missing)
{
    if (sv::isObject(base)) {
        const ManagedObject *object = base.value<ManagedObject *>();
        return object ? object->value(key) : QVariant();
    }
    if (sv::isList(base)) {
        const QVariantList list = sv::toList(base);
        if (key == u"@count")
            return QVariant(qlonglong(list.size()));
        QVariantList mapped;
        for (const QVariant &element : list) {
            // Lists are joined, not nested: elements giving [1, 2] and [3] map to [1, 2, 3], so a
            // following "@count" gives 3. An element without a value becomes an invalid entry or
            // is dropped, as missing says.
            const QVariant value = valueForKey(element, key, missing);
            if (sv::isList(value))
                mapped += sv::toList(value);
            else if (value.isValid() || missing == Missing::Kept)
                mapped.append(value);
        }
        return mapped;
    }
    return {};
}

QVariant valueForKeys(QVariant current, const QStringList &keys, qsizetype from, Missing missing)
{
    for (qsizetype i = from; i < keys.size(); ++i) {
        if (!current.isValid())
            return {};
        current = valueForKey(current, keys.at(i), missing);
    }
    return current;
}

} // namespace tarnwick::platform::keypath
