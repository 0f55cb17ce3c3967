#pragma once

#include "storedrow.h"
#include "storemodel.h"

#include "tarnwick_platform_export.h"

#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVarLengthArray>

#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace tarnwick::platform {

class ObjectContext;

/// Names one stored row across contexts of the same store; valid from insertion on.
struct ObjectId {
    quint64 store = 0;
    int entityId = 0;
    qint64 primaryKey = 0;

    bool isNull() const { return primaryKey == 0; }
    friend bool operator==(const ObjectId &, const ObjectId &) = default;
    friend size_t qHash(const ObjectId &id, size_t seed = 0)
    {
        return qHashMulti(seed, id.store, id.entityId, id.primaryKey);
    }
};

/// One object of a context: the only one for its row there. Values are read and written by
/// key; relationships keep their inverse ends in step at once. Subclass it to give an entity
/// typed accessors (see `ModelBuilder::EntityBuilder::factory`).
class TARNWICK_PLATFORM_EXPORT ManagedObject {
public:
    ManagedObject();
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject &) = delete;
    ManagedObject &operator=(const ManagedObject &) = delete;

    const EntityDescription &entity() const { return *m_entity; }
    ObjectContext *context() const { return m_context; }
    ObjectId objectId() const;

    /// Inserted and not saved yet.
    bool isInserted() const { return m_inserted; }
    /// Changed since the last save (and not inserted or deleted).
    bool isUpdated() const;
    bool isDeleted() const { return m_deleted; }
    bool hasChanges() const { return m_inserted || m_deleted || !m_dirty.isEmpty(); }

    /// A key or a dotted key path: attributes, to-ones (an object), to-manys (a list of
    /// objects), computed keys and "@count" after a to-many. Unknown keys and paths through a
    /// missing object give an invalid QVariant.
    QVariant value(const QString &keyPath) const;
    QVariant value(const PropertyDescription &property) const;
    /// The value an attribute of this object's entity holds.
    QVariant attributeValue(const PropertyDescription &attribute) const
    {
        if (m_values)
            return m_values[std::size_t(attribute.place)].value();
        if (m_changed) {
            if (const QVariant *changed = m_changed->find(std::size_t(attribute.place)))
                return *changed;
        }
        // A new object holds only the values set: the others are the defaults.
        return m_row ? storedValue(attribute) : attribute.initialValue;
    }
    /// The target of a to-one of this object's entity.
    ManagedObject *object(const PropertyDescription &property) const;
    /// Sets an attribute (converted to its type) or a relationship (an object, a list of
    /// objects or nothing). Returns false for an unknown key or a value of the wrong kind.
    bool setValue(const QString &key, const QVariant &value);
    /// `setValue` for a property of this object's entity, without looking its key up.
    bool setValue(const PropertyDescription &property, const QVariant &value);
    bool isSet(const QString &key) const;

    ManagedObject *object(const QString &key) const;
    QList<ManagedObject *> objects(const QString &key) const;
    bool setObject(const QString &key, ManagedObject *target);
    bool setObjects(const QString &key, const QList<ManagedObject *> &targets);
    bool addObject(const QString &key, ManagedObject *target);
    /// Ordered to-manys: puts the object at `index`, moving it when it is there already.
    bool insertObject(const QString &key, ManagedObject *target, qsizetype index);
    bool removeObject(const QString &key, ManagedObject *target);

    /// The keys changed since the last save, with their current values.
    QVariantMap changedValues() const;

protected:
    /// Called once after insertion into a context, defaults already set.
    virtual void awakeFromInsert();

private:
    friend class ObjectContext;
    friend class PreviousValues;

    /// The indexes of changed properties, a bit each; the first 64 need no allocation, so that
    /// thousands of inserted objects do not each carry a hash set.
    class ChangedKeys {
    public:
        void insert(int index)
        {
            if (index < 64) {
                m_low |= std::uint64_t(1) << index;
                return;
            }
            const std::size_t word = std::size_t(index / 64 - 1);
            if (!m_high)
                m_high = std::make_unique<std::vector<std::uint64_t>>();
            if (m_high->size() <= word)
                m_high->resize(word + 1);
            (*m_high)[word] |= std::uint64_t(1) << (index % 64);
        }
        bool isEmpty() const { return m_low == 0 && !m_high; }
        bool contains(int index) const
        {
            if (index < 64)
                return (m_low >> index) & 1;
            const std::size_t word = std::size_t(index / 64 - 1);
            return m_high && word < m_high->size() && (((*m_high)[word] >> (index % 64)) & 1);
        }
        void clear()
        {
            m_low = 0;
            m_high.reset();
        }
        /// In ascending order.
        QVarLengthArray<int, 16> indexes() const
        {
            QVarLengthArray<int, 16> result;
            const auto add = [&result](std::uint64_t bits, int base) {
                for (; bits != 0; bits &= bits - 1)
                    result.append(base + std::countr_zero(bits));
            };
            add(m_low, 0);
            if (m_high) {
                for (std::size_t word = 0; word < m_high->size(); ++word)
                    add((*m_high)[word], int(word + 1) * 64);
            }
            return result;
        }

    private:
        std::uint64_t m_low = 0;
        /// Only for entities of more than 64 properties, and only once one of those changes:
        /// every object carries this member.
        std::unique_ptr<std::vector<std::uint64_t>> m_high;
    };

    /// One property's state: an attribute's value, a to-one's target (its key until it is
    /// loaded) or a to-many's list (until it is loaded, the objects never saved that joined it
    /// since, see `unsavedAdditions`). The kinds share their storage, and the slot does not record
    /// its kind, which the property gives: an object of many properties stays small, and the
    /// context keeps every object's slots in one pool. The object ends each slot by `end`.
    class Slot {
    public:
        explicit Slot(PropertyDescription::Kind kind)
        {
            switch (kind) {
            case PropertyDescription::Kind::Attribute:
                new (&m_value) QVariant();
                break;
            case PropertyDescription::Kind::ToOne:
                new (&m_one) ToOne();
                break;
            case PropertyDescription::Kind::ToMany:
                new (&m_many) ToMany();
                break;
            }
        }
        /// An attribute holding `value`.
        explicit Slot(QVariant &&value)
            : m_value(std::move(value))
        {}
        /// A to-one read from a row: its target's key, loaded only when there is none.
        explicit Slot(qint64 key)
            : m_one{key == 0, nullptr, key}
        {}
        ~Slot() {}
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;

        /// Ends what the slot holds for a property of `kind`.
        void end(PropertyDescription::Kind kind)
        {
            switch (kind) {
            case PropertyDescription::Kind::Attribute:
                m_value.~QVariant();
                break;
            case PropertyDescription::Kind::ToOne:
                break;
            case PropertyDescription::Kind::ToMany:
                m_many.~ToMany();
                break;
            }
        }

        QVariant &value() { return m_value; }
        const QVariant &value() const { return m_value; }
        ManagedObject *&target() { return m_one.target; }
        ManagedObject *target() const { return m_one.target; }
        qint64 &key() { return m_one.key; }
        qint64 key() const { return m_one.key; }
        QList<ManagedObject *> &targets() { return m_many.targets; }
        const QList<ManagedObject *> &targets() const { return m_many.targets; }

        /// Relationships only: the target or list is read; until then a to-one holds only its
        /// key.
        bool isLoaded() const { return m_relationship.loaded; }
        void setLoaded(bool loaded) { m_relationship.loaded = loaded; }

    private:
        // Both kinds of relationship begin with the flag, where `isLoaded` reads it.
        struct Relationship {
            bool loaded = true;
        };
        struct ToOne {
            bool loaded = true;
            ManagedObject *target = nullptr;
            qint64 key = 0;
        };
        struct ToMany {
            bool loaded = true;
            QList<ManagedObject *> targets;
        };
        union {
            QVariant m_value;
            Relationship m_relationship;
            ToOne m_one;
            ToMany m_many;
        };
    };
    // A slot is as big as the value it may hold: one per relationship of every object, and one
    // per attribute of the objects of entities too large for `ChangedAttributes`.
    static_assert(sizeof(Slot) == sizeof(QVariant));

    /// The attributes an object read from a row has changed, with their values in the order of
    /// their places; the others are still read from the row. An order that stores an identifier
    /// in each of a million payments keeps that one value each, not a slot per attribute and
    /// every text of the row decoded. One block, with room for a few more values the more it
    /// holds. A new object keeps the values set since it was made here, the same way.
    class ChangedAttributes {
    public:
        /// Places are bits of one word: larger entities keep slots for every attribute instead.
        static constexpr std::size_t placeLimit = 64;

        const QVariant *find(std::size_t place) const
        {
            const std::uint64_t bit = std::uint64_t(1) << place;
            if (!(m_places & bit))
                return nullptr;
            return values() + std::popcount(m_places & (bit - 1));
        }
        /// The value at `place` in `changed`, made (invalid) when there was none; may move the
        /// block, so `changed` is updated.
        static QVariant &value(ChangedAttributes *&changed, std::size_t place);
        static void destroy(ChangedAttributes *changed);

    private:
        ChangedAttributes() = default;
        /// The room of a block holding `count` values.
        static std::size_t capacityFor(std::size_t count);
        QVariant *values() { return reinterpret_cast<QVariant *>(this + 1); }
        const QVariant *values() const { return reinterpret_cast<const QVariant *>(this + 1); }

        // Followed by one QVariant per bit set, and room for `capacityFor` of their count.
        std::uint64_t m_places = 0;
    };
    static_assert(sizeof(ChangedAttributes) % alignof(QVariant) == 0);

    /// A relationship's slot.
    Slot &link(const PropertyDescription &relationship) const
    {
        return m_slots[std::size_t(relationship.place)];
    }
    /// Turns the stored row into values that can change, once.
    void keepValues();
    /// An attribute's value as the stored row holds it.
    QVariant storedValue(const PropertyDescription &attribute) const;
    /// Where a new value of an attribute goes.
    QVariant &writableValue(const PropertyDescription &attribute);
    /// Forgets the changed values: the stored row holds them all now.
    void dropChangedValues();

    const PropertyDescription *relationship(const QString &key,
                                            PropertyDescription::Kind kind) const;
    void ensureLoaded(const PropertyDescription &property) const;
    /// The objects added to a to-many that is not read yet, none of them saved, in the order
    /// they joined: they go after the stored members when the list is read. A save of this
    /// object clears its changed keys and so makes them stored members, forgotten here.
    QList<ManagedObject *> &unsavedAdditions(const PropertyDescription &property) const;
    /// Whether a change of a to-many that is not read yet may leave it unread: not while undo
    /// registration is on, which keeps the whole previous list.
    bool mayLeaveUnread() const;
    /// `stored` without the members of `added`, then `added`.
    static void appendUnsaved(QList<ManagedObject *> &stored, const QList<ManagedObject *> &added);
    /// A to-many's previous value taken while it was not read: the stored members, read now,
    /// and `added`.
    QList<ManagedObject *> listBefore(const PropertyDescription &property,
                                      const QList<ManagedObject *> &added) const;
    ManagedObject *toOne(const PropertyDescription &property) const;
    const QList<ManagedObject *> &toMany(const PropertyDescription &property) const;
    bool acceptsTarget(const PropertyDescription &property, const ManagedObject *target) const;

    void setToOne(const PropertyDescription &property, ManagedObject *target);
    void setToMany(const PropertyDescription &property, QList<ManagedObject *> targets);
    bool setObjects(const PropertyDescription &property, const QList<ManagedObject *> &targets);
    // Primitive changes: recorded for saving, notifications and undo; no inverse upkeep.
    void primitiveSetAttribute(const PropertyDescription &property, const QVariant &value);
    void primitiveSetToOne(const PropertyDescription &property, ManagedObject *target);
    void primitiveSetToMany(const PropertyDescription &property, QList<ManagedObject *> targets);
    void primitiveAdd(const PropertyDescription &property, ManagedObject *target);
    /// As `primitiveAdd`, for a target known not to be in the list.
    void primitiveAppend(const PropertyDescription &property, ManagedObject *target);
    void primitiveRemove(const PropertyDescription &property, ManagedObject *target);
    QVariant slotValue(const PropertyDescription &property) const;

    const EntityDescription *m_entity = nullptr;
    ObjectContext *m_context = nullptr;
    qint64 m_primaryKey = 0;
    bool m_inserted = false;
    bool m_deleted = false;
    /// This one's place in `m_fetchBatch`.
    std::uint32_t m_batchIndex = 0;
    /// One per relationship of the entity, in the context's pool; the object ends them, the pool
    /// frees their memory.
    Slot *m_slots = nullptr;
    /// One per attribute of the entity, in the same pool, only for entities of more attributes
    /// than `ChangedAttributes` takes; the others read their attributes from `m_changed`, then
    /// from `m_row` (an object read) or the defaults (a new one), so that an object only read
    /// keeps its values in the compact form its row gave them and a new one holds only the
    /// values set.
    Slot *m_values = nullptr;
    /// The attributes as the row of the fetch that made the object held them (or the last
    /// refresh that found them changed); in the context's arena.
    const StoredRow *m_row = nullptr;
    /// The attributes changed since the row was read, or set since the object was made, when
    /// the object has no slots for them.
    ChangedAttributes *m_changed = nullptr;
    ChangedKeys m_dirty;
    /// The objects one fetch read with this one, this one at `m_batchIndex`: the first to-one
    /// fault of one of them loads the targets of its neighbours too, in one query. The context
    /// owns it, as it owns the objects, so that each object carries a plain pointer.
    const std::vector<ManagedObject *> *m_fetchBatch = nullptr;
};

} // namespace tarnwick::platform

Q_DECLARE_METATYPE(tarnwick::platform::ManagedObject *)
