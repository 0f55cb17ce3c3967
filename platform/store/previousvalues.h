#pragma once

#include "storemodel.h"

#include "tarnwick_platform_export.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <vector>

namespace tarnwick::platform {

class ManagedObject;

/// The previous value of a to-many noted while the list was not read: its stored members, read
/// only when someone asks for the previous values, and the objects never saved that had joined it
/// by then. The stored rows cannot change before that: a save hands out the previous values
/// before it writes.
struct UnreadListBefore {
    QList<ManagedObject *> added;
};

/// For each object changed in one turn, the keys it changed with the values they had before the
/// turn's first change. Kept as one value per changed key rather than a map per object: a turn
/// that stores an identifier in each of a million payments notes a million objects. Copies
/// share what they hold.
class TARNWICK_PLATFORM_EXPORT PreviousValues {
public:
    /// The keys `object` changed and their values before; empty for an object not noted.
    QVariantMap value(const ManagedObject *object) const;
    bool contains(const ManagedObject *object) const;
    bool isEmpty() const { return !m_data || m_data->last.isEmpty(); }

    /// Whether the previous value of `property` of `object` is noted.
    bool contains(const ManagedObject *object, const PropertyDescription &property) const;
    /// Notes the previous value of `property` of `object`, unless one is noted already.
    void insert(const ManagedObject *object, const PropertyDescription &property,
                const QVariant &previous)
    {
        insertIfAbsent(object, property, [&previous] { return previous; });
    }
    /// As `insert`, with the value read by `read()` only when it is noted; whether it was. The
    /// object is looked up once to see and once to note: a turn that changes a million objects
    /// finds each of them far from the last.
    template<class Read>
    bool insertIfAbsent(const ManagedObject *object, const PropertyDescription &property, Read read)
    {
        const std::uint32_t last = lastOf(object);
        if (isNoted(last, property))
            return false;
        append(object, last, property, read());
        return true;
    }
    /// Forgets everything noted of the objects for which `keep` is false.
    template<class Keep>
    void keepOnly(Keep keep)
    {
        if (isEmpty())
            return;
        Data &data = detach();
        for (auto it = data.last.begin(); it != data.last.end();) {
            if (keep(it.key()))
                ++it;
            else
                it = data.last.erase(it);
        }
    }

private:
    static constexpr std::uint32_t none = 0xffffffff;
    struct Entry {
        const PropertyDescription *property = nullptr;
        /// The object's entry noted before this one, or `none`.
        std::uint32_t earlier = none;
        QVariant value;
    };
    struct Data {
        /// Each object's last entry.
        QHash<const ManagedObject *, std::uint32_t> last;
        /// In blocks, so that growing never copies the values already noted.
        std::vector<std::unique_ptr<Entry[]>> blocks;
        std::uint32_t count = 0;

        Entry &at(std::uint32_t index) { return blocks[index / blockSize][index % blockSize]; }
        const Entry &at(std::uint32_t index) const
        {
            return blocks[index / blockSize][index % blockSize];
        }
    };
    static constexpr std::uint32_t blockSize = 256;

    /// The data, made or copied so that this one alone holds it.
    Data &detach();
    std::uint32_t lastOf(const ManagedObject *object) const;
    /// Whether the entries from `last` on hold `property`.
    bool isNoted(std::uint32_t last, const PropertyDescription &property) const;
    /// Notes `previous` as the entry after `last`, the object's last entry so far.
    void append(const ManagedObject *object, std::uint32_t last,
                const PropertyDescription &property, const QVariant &previous);

    std::shared_ptr<Data> m_data;
};

} // namespace tarnwick::platform

Q_DECLARE_METATYPE(tarnwick::platform::UnreadListBefore)
