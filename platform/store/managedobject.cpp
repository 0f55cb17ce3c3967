/*
 * Keeps the values of one object and its links to others, with both sides of a relationship in
 * step. The public setters check their argument, then go through setToOne(), setToMany() or the
 * primitive methods; a primitive method changes one side only and tells the context through
 * willChange() before it writes. Links are faults until ensureLoaded() reads them, and a to-many
 * may stay unread while new members wait in its slot. Changed attributes lie in a compact block
 * beside the stored row until keepValues() gives every attribute a slot.
 */
#include "managedobject.h"

#include "keypath.h"
#include "objectcontext.h"
#include "previousvalues.h"
#include "storevalue.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace sv = storevalue;

namespace {

// Whether a relationship's list holds an object. Long lists are asked through a set: a
// relationship grown one object at a time (a group of thousands of payments) would otherwise cost
// the square of its size at every step.
class Membership {
public:
    // Only a reference to the list is kept, so the list must outlive this object and stay
    // unchanged. Up to 16 members the list itself is searched, from 17 on the set built here.
    explicit Membership(const QList<ManagedObject *> &objects)
        : m_objects(objects)
    {
        if (objects.size() > linearLimit)
            m_set = QSet<ManagedObject *>(objects.cbegin(), objects.cend());
    }

    bool contains(ManagedObject *object) const
    {
        return m_objects.size() > linearLimit ? m_set.contains(object) : m_objects.contains(object);
    }

private:
    static constexpr qsizetype linearLimit = 16;
    const QList<ManagedObject *> &m_objects;
    QSet<ManagedObject *> m_set;
};

QVariant listValue(const QList<ManagedObject *> &objects)
{
    return QVariant::fromValue(objects);
}

} // namespace

ManagedObject::ManagedObject() = default;

// A slot has to be told the kind of its property to end what it holds, so m_entity must be set by
// now. The memory behind m_values is not freed here, as it came from the context's slot pool.
ManagedObject::~ManagedObject()
{
    for (const PropertyDescription *property : m_entity->properties()) {
        if (!property->isAttribute())
            link(*property).end(property->kind);
        else if (m_values)
            m_values[std::size_t(property->place)].end(property->kind);
    }
    ChangedAttributes::destroy(m_changed);
}

// The steps are 1, 2, 4, 8, 12, 18, 27 and so on, cut off at placeLimit: 3 values get room for 4,
// and 9 get room for 12. The result must depend on the count alone, because value() works out from
// it how big an existing block is.
std::size_t ManagedObject::ChangedAttributes::capacityFor(std::size_t count)
{
    // Doubled up to eight, then by half: a new payment holds a few dozen values for as long as
    // the document is open, and room left over is kept that long too.
    std::size_t capacity = 1;
    while (capacity < count)
        capacity = capacity < 8 ? capacity * 2 : capacity + capacity / 2;
    return std::min(capacity, placeLimit);
}

// Values lie packed in the order of their places, one for each bit set in m_places. With bits 1
// and 4 set, place 3 has one set bit below it, so its value goes to position 1 and that of place 4
// moves up to position 2. A value added here is invalid until the caller assigns it. The reference
// holds only until another place is added, which may shift the values or replace the block.
QVariant &ManagedObject::ChangedAttributes::value(ChangedAttributes *&changed, std::size_t place)
{
    Q_ASSERT(place < placeLimit);
    const std::uint64_t bit = std::uint64_t(1) << place;
    const std::uint64_t places = changed ? changed->m_places : 0;
    const auto at = std::size_t(std::popcount(places & (bit - 1)));
    if (places & bit)
        return changed->values()[at];
    // The block's room follows from the number of values it holds, so that it needs no field of
    // its own: a changed object read from a row mostly changes one or two attributes and gets
    // room for those only, a new one being filled grows by half at a time, not by one.
    const auto count = std::size_t(std::popcount(places));
    static_assert(QTypeInfo<QVariant>::isRelocatable);
    // A count equal to its own capacity means a full block: 4 values fill room for 4, so the fifth
    // gets a block for 8.
    if (!changed || count == capacityFor(count)) {
        const std::size_t capacity = capacityFor(count + 1);
        void *room = ::operator new(sizeof(ChangedAttributes) + capacity * sizeof(QVariant));
        auto *grown = new (room) ChangedAttributes();
        grown->m_places = places;
        if (changed) {
            std::memcpy(static_cast<void *>(grown->values()),
                        static_cast<const void *>(changed->values()), count * sizeof(QVariant));
            // The values were moved as raw bytes and now belong to the new block. Only the old
            // header is destroyed; running the destructors of the old values would release data
            // still in use.
            changed->~ChangedAttributes();
            ::operator delete(changed);
        }
        changed = grown;
    }
    QVariant *values = changed->values();
    std::memmove(static_cast<void *>(values + at + 1), static_cast<const void *>(values + at),
                 (count - at) * sizeof(QVariant));
    // The gap holds leftover bytes of a value that has moved on, so a new value is constructed in
    // it; assigning would treat those bytes as a live value.
    new (values + at) QVariant();
    changed->m_places = places | bit;
    return values[at];
}

void ManagedObject::ChangedAttributes::destroy(ChangedAttributes *changed)
{
    if (!changed)
        return;
    // Only this many values are constructed; any room beyond them is raw memory.
    const int count = std::popcount(changed->m_places);
    for (int i = 0; i < count; ++i)
        changed->values()[i].~QVariant();
    changed->~ChangedAttributes();
    ::operator delete(changed);
}

QVariant ManagedObject::storedValue(const PropertyDescription &attribute) const
{
    return m_row->value(attribute, m_context ? &m_context->m_storedTexts : nullptr);
}

// New values go to the compact block as long as the entity's attributes fit its limit of places
// and no slots exist yet. Otherwise every attribute gets a slot, and from then on the slots are
// used. A reference into the block is short-lived, so assign to it at once.
QVariant &ManagedObject::writableValue(const PropertyDescription &attribute)
{
    if (!m_values && std::size_t(m_entity->attributeCount()) <= ChangedAttributes::placeLimit)
        return ChangedAttributes::value(m_changed, std::size_t(attribute.place));
    keepValues();
    return m_values[std::size_t(attribute.place)].value();
}

void ManagedObject::dropChangedValues()
{
    ChangedAttributes::destroy(m_changed);
    // Cleared because the destructor destroys whatever m_changed points at.
    m_changed = nullptr;
}

// Switches the object from the stored row with its block of changes to one slot per attribute. It
// needs a context, whose pool provides the slots, and does nothing when the slots exist or the
// entity has no attributes.
void ManagedObject::keepValues()
{
    const auto count = std::size_t(m_entity->attributeCount());
    if (m_values || count == 0)
        return;
    Q_ASSERT(m_context);
    Slot *values = m_context->m_slotPool.allocate(count);
    for (const PropertyDescription *property : m_entity->properties()) {
        if (property->isAttribute())
            new (values + property->place) Slot(attributeValue(*property));
    }
    // Set only when every slot is filled, and the block of changes is dropped after that, so that
    // the values are read while the block is still there.
    m_values = values;
    dropChangedValues();
}

void ManagedObject::awakeFromInsert()
{}

// Without a context the store's serial is given as 0.
ObjectId ManagedObject::objectId() const
{
    return {m_context ? m_context->store().serial() : 0, m_entity->entityId(), m_primaryKey};
}

// A new or deleted object does not count as updated, even when properties are marked changed.
bool ManagedObject::isUpdated() const
{
    return !m_inserted && !m_deleted && !m_dirty.isEmpty();
}

// For "a.b.c" the value of "a" is read by a second call without a dot, then "b" and "c" are
// followed from there. Lists on the way leave out elements that have no value.
QVariant ManagedObject::value(const QString &keyPath) const
{
    const qsizetype dot = keyPath.indexOf(u'.');
    if (dot < 0) {
        if (const PropertyDescription *property = m_entity->property(keyPath))
            return value(*property);
        // A property comes before a computed key of the same name. An unknown key gives an invalid
        // value without a warning, unlike setValue().
        if (const ComputedKey *computed = m_entity->computedKey(keyPath))
            return (*computed)(*this);
        return {};
    }
    return keypath::valueForKeys(value(keyPath.left(dot)),
                                 QStringView(keyPath).mid(dot + 1).toString().split(u'.'), 0,
                                 keypath::Missing::LeftOut);
}

QVariant ManagedObject::value(const PropertyDescription &property) const
{
    switch (property.kind) {
    case PropertyDescription::Kind::Attribute:
        return attributeValue(property);
    case PropertyDescription::Kind::ToOne:
        // A missing target gives an invalid variant, not one holding a null pointer, so isSet() is
        // false for an empty to-one. An empty to-many still counts as set, because its empty list
        // is a valid value.
        if (ManagedObject *target = toOne(property))
            return QVariant::fromValue(target);
        return {};
    case PropertyDescription::Kind::ToMany:
        return listValue(toMany(property));
    }
    return {};
}

bool ManagedObject::isSet(const QString &key) const
{
    return value(key).isValid();
}

bool ManagedObject::setValue(const QString &key, const QVariant &value)
{
    const PropertyDescription *property = m_entity->property(key);
    if (!property) {
        qWarning() << "No key" << key << "in entity" << m_entity->name();
        return false;
    }
    return setValue(*property, value);
}

bool ManagedObject::setValue(const PropertyDescription &property, const QVariant &value)
{
    switch (property.kind) {
    case PropertyDescription::Kind::Attribute: {
        const auto coerced = sv::coerce(value, property.type);
        if (!coerced) {
            qWarning() << "Value of the wrong kind for" << m_entity->name() << property.name
                       << value;
            return false;
        }
        const QVariant current = attributeValue(property);
        // All three tests must agree before the write is skipped: a value that is equal but of
        // another type is still written. Skipping also avoids willChange(), so setting the same
        // value again reports no change.
        if (current.metaType() == coerced->metaType() && sv::valuesEqual(current, *coerced) &&
            current == *coerced)
            return true;
        primitiveSetAttribute(property, *coerced);
        return true;
    }
    case PropertyDescription::Kind::ToOne: {
        if (value.isValid() && !sv::isObject(value))
            return false;
        // An invalid value clears the link; anything else that is not an object was refused above.
        ManagedObject *target = value.isValid() ? value.value<ManagedObject *>() : nullptr;
        if (!acceptsTarget(property, target))
            return false;
        setToOne(property, target);
        return true;
    }
    case PropertyDescription::Kind::ToMany: {
        if (value.isValid() && !sv::isList(value))
            return false;
        // The whole list is converted before anything changes, so one element that is not an
        // object leaves the relationship as it was.
        QList<ManagedObject *> targets;
        for (const QVariant &element : sv::toList(value)) {
            if (!sv::isObject(element))
                return false;
            targets.append(element.value<ManagedObject *>());
        }
        return setObjects(property, targets);
    }
    }
    return false;
}

const PropertyDescription *ManagedObject::relationship(const QString &key,
                                                       PropertyDescription::Kind kind) const
{
    const PropertyDescription *property = m_entity->property(key);
    if (!property || property->kind != kind) {
        qWarning() << "No relationship" << key << "of that kind in" << m_entity->name();
        return nullptr;
    }
    return property;
}

ManagedObject *ManagedObject::object(const QString &key) const
{
    const PropertyDescription *property = relationship(key, PropertyDescription::Kind::ToOne);
    return property ? toOne(*property) : nullptr;
}

ManagedObject *ManagedObject::object(const PropertyDescription &property) const
{
    return toOne(property);
}

QList<ManagedObject *> ManagedObject::objects(const QString &key) const
{
    const PropertyDescription *property = relationship(key, PropertyDescription::Kind::ToMany);
    return property ? toMany(*property) : QList<ManagedObject *>();
}

// Null passes because it clears a to-one; the callers that add to a to-many refuse null
// themselves. Linking objects of different contexts is refused.
bool ManagedObject::acceptsTarget(const PropertyDescription &property,
                                  const ManagedObject *target) const
{
    if (!target)
        return true;
    if (target->m_context != m_context || !target->m_entity->isKindOf(property.destination)) {
        qWarning() << "Object of another context or entity for" << property.name;
        return false;
    }
    return true;
}

bool ManagedObject::setObject(const QString &key, ManagedObject *target)
{
    const PropertyDescription *property = relationship(key, PropertyDescription::Kind::ToOne);
    if (!property || !acceptsTarget(*property, target))
        return false;
    setToOne(*property, target);
    return true;
}

bool ManagedObject::setObjects(const QString &key, const QList<ManagedObject *> &targets)
{
    const PropertyDescription *property = relationship(key, PropertyDescription::Kind::ToMany);
    return property && setObjects(*property, targets);
}

bool ManagedObject::setObjects(const PropertyDescription &property,
                               const QList<ManagedObject *> &targets)
{
    // Duplicates are dropped and the first position counts, so [A, B, A] becomes [A, B]. A null or
    // unacceptable target refuses the whole list before any change.
    QList<ManagedObject *> unique;
    QSet<ManagedObject *> seen;
    for (ManagedObject *target : targets) {
        if (!target || !acceptsTarget(property, target))
            return false;
        if (!seen.contains(target)) {
            seen.insert(target);
            unique.append(target);
        }
    }
    setToMany(property, unique);
    return true;
}

bool ManagedObject::addObject(const QString &key, ManagedObject *target)
{
    const PropertyDescription *property = relationship(key, PropertyDescription::Kind::ToMany);
    if (!property || !target || !acceptsTarget(*property, target))
        return false;
    QList<ManagedObject *> targets = toMany(*property);
    // A member already in the list keeps its position, and the call still succeeds.
    if (targets.contains(target))
        return true;
    targets.append(target);
    setToMany(*property, targets);
    return true;
}

bool ManagedObject::insertObject(const QString &key, ManagedObject *target, qsizetype index)
{
    const PropertyDescription *property = relationship(key, PropertyDescription::Kind::ToMany);
    if (!property || !target || !acceptsTarget(*property, target))
        return false;
    QList<ManagedObject *> targets = toMany(*property);
    // An existing member is moved: it is taken out first, and the index applies to the shortened
    // list. In [A, B, C], inserting A at 2 gives [B, C, A]. An index out of range is clamped to
    // the nearer end.
    const bool isMember = targets.removeOne(target);
    targets.insert(std::clamp<qsizetype>(index, 0, targets.size()), target);
    if (isMember || !property->inverse || !property->inverse->isToOne()) {
        setToMany(*property, targets);
        return true;
    }
    // One new member: only its inverse changes, as setToMany would change it, without comparing
    // the whole list before and after (a group filled with thousands of payments one by one).
    ManagedObject *previousOwner = target->toOne(*property->inverse);
    // The old owner was read from the inverse before the next step overwrites it. Left out, the
    // target would stay in the lists of two owners.
    if (previousOwner && previousOwner != this)
        previousOwner->primitiveRemove(*property, target);
    target->primitiveSetToOne(*property->inverse, this);
    primitiveSetToMany(*property, std::move(targets));
    return true;
}

bool ManagedObject::removeObject(const QString &key, ManagedObject *target)
{
    const PropertyDescription *property = relationship(key, PropertyDescription::Kind::ToMany);
    if (!property)
        return false;
    QList<ManagedObject *> targets = toMany(*property);
    // Removing an object that is not a member succeeds without a change.
    if (!targets.removeOne(target))
        return true;
    setToMany(*property, targets);
    return true;
}

// Gives the present values, not the previous ones, by property name. The marks in m_dirty are
// positions in the entity's property list. A changed to-many that is still unread gets loaded
// here.
QVariantMap ManagedObject::changedValues() const
{
    QVariantMap changes;
    for (int index : m_dirty.indexes()) {
        const PropertyDescription *property = m_entity->properties().at(index);
        changes.insert(property->name, value(*property));
    }
    return changes;
}

void ManagedObject::ensureLoaded(const PropertyDescription &property) const
{
    Slot &slot = link(property);
    if (slot.isLoaded() || !m_context)
        return;
    if (property.isToOne()) {
        // Marked before the lookup, so that a call coming back to this property meanwhile returns
        // at the top. A registered object is taken first; if there is none, an object with a fetch
        // batch starts a read ahead, and resolve() then supplies the target.
        slot.setLoaded(true);
        ManagedObject *target =
            slot.key() != 0 ? m_context->registered(*property.destination, slot.key()) : nullptr;
        if (!target && m_fetchBatch && slot.key() != 0)
            m_context->prefetchToOne(*this, property);
        if (!target)
            target = m_context->resolve(*property.destination, slot.key());
        // A target deleted in the context reads as no target, though the slot keeps its key.
        slot.target() = target && !target->m_deleted ? target : nullptr;
        return;
    }
    // Taken out of the slot before the stored members are put there, then appended behind them;
    // otherwise loading would overwrite them.
    const QList<ManagedObject *> added = std::exchange(unsavedAdditions(property), {});
    slot.setLoaded(true);
    if (!m_context->prefetchToMany(*this, property))
        slot.targets() = m_context->loadToMany(*this, property);
    appendUnsaved(slot.targets(), added);
}

// For slots not yet loaded, where the list holds only the members that joined since, not the
// stored ones. Once the slot is loaded, the same list is the whole relationship.
QList<ManagedObject *> &ManagedObject::unsavedAdditions(const PropertyDescription &property) const
{
    QList<ManagedObject *> &added = link(property).targets();
    // Only a change marks the list changed, and only a save clears the mark: without it, the
    // additions are in the stored rows now.
    if (!added.isEmpty() && !m_dirty.contains(property.index))
        added.clear();
    return added;
}

// False without a context or while undo registration is enabled; primitiveAppend() and
// primitiveRemove() then load the list before they change it.
bool ManagedObject::mayLeaveUnread() const
{
    return m_context &&
           !(m_context->m_undoManager && m_context->m_undoManager->isUndoRegistrationEnabled());
}

void ManagedObject::appendUnsaved(QList<ManagedObject *> &stored,
                                  const QList<ManagedObject *> &added)
{
    if (added.isEmpty())
        return;
    if (stored.isEmpty()) {
        stored = added;
        return;
    }
    // They joined after the stored members. A save reads an ordered list after it has written
    // the new rows: the stored rows may hold them by then, in no particular place.
    {
        // With stored [A, N, B] and added [N, M] the result is [A, B, N, M]: N is taken from its
        // stored place and appears once, at the end.
        const Membership joined(added);
        stored.removeIf([&joined](ManagedObject *object) { return joined.contains(object); });
    }
    stored += added;
}

// Puts the earlier list together in a local copy instead of the slot. Without a context there are
// no stored members to read, and only the additions are returned.
QList<ManagedObject *> ManagedObject::listBefore(const PropertyDescription &property,
                                                 const QList<ManagedObject *> &added) const
{
    QList<ManagedObject *> list =
        m_context ? m_context->loadToMany(*this, property) : QList<ManagedObject *>();
    appendUnsaved(list, added);
    return list;
}

ManagedObject *ManagedObject::toOne(const PropertyDescription &property) const
{
    ensureLoaded(property);
    return link(property).target();
}

const QList<ManagedObject *> &ManagedObject::toMany(const PropertyDescription &property) const
{
    ensureLoaded(property);
    return link(property).targets();
}

// The other sides change first and this object's own side last: the old target lets go of this
// object, the new one takes it, then the link itself is set. Setting the same target again does
// nothing.
void ManagedObject::setToOne(const PropertyDescription &property, ManagedObject *target)
{
    ManagedObject *old = toOne(property);
    if (old == target)
        return;
    if (const PropertyDescription *inverse = property.inverse) {
        if (old) {
            if (inverse->isToMany())
                old->primitiveRemove(*inverse, this);
            else
                old->primitiveSetToOne(*inverse, nullptr);
        }
        if (target) {
            // An object never saved is in a list only through these setters, which keep both
            // sides in step: it joins without the search through the list, which for an account
            // taking thousands of new payments made an import quadratic.
            if (inverse->isToMany() && m_inserted) {
                target->primitiveAppend(*inverse, this);
            } else if (inverse->isToMany()) {
                target->primitiveAdd(*inverse, this);
            } else {
                // Both sides are to-one here. With a linked to b and c to d, linking a to d clears
                // b's side above and c's link here, then points d at a.
                ManagedObject *other = target->toOne(*inverse);
                if (other && other != this)
                    other->primitiveSetToOne(property, nullptr);
                target->primitiveSetToOne(*inverse, this);
            }
        }
    }
    primitiveSetToOne(property, target);
}

void ManagedObject::setToMany(const PropertyDescription &property, QList<ManagedObject *> targets)
{
    // A copy, not a reference into the slot, because the loops below walk it while other objects
    // and their links change.
    const QList<ManagedObject *> current = toMany(property);
    if (current == targets)
        return;
    if (const PropertyDescription *inverse = property.inverse) {
        // Only the difference reaches the other sides: from [A, B] to [B, C], A loses this object,
        // C gains it and B is not touched. A mere change of order touches no inverse, but the new
        // order is still stored at the end.
        const Membership kept(targets);
        const Membership before(current);
        for (ManagedObject *removed : current) {
            if (kept.contains(removed))
                continue;
            if (inverse->isToOne())
                removed->primitiveSetToOne(*inverse, nullptr);
            else
                removed->primitiveRemove(*inverse, this);
        }
        for (ManagedObject *added : targets) {
            if (before.contains(added))
                continue;
            if (inverse->isToOne()) {
                // In a one-to-many the added object may have another owner, whose list must lose
                // it before the inverse is turned to this object.
                ManagedObject *previousOwner = added->toOne(*inverse);
                if (previousOwner && previousOwner != this)
                    previousOwner->primitiveRemove(property, added);
                added->primitiveSetToOne(*inverse, this);
            } else if (m_inserted) {
                // Never saved, this object is in the other's list only if it is in this one's
                // (see setToOne): a tag taking thousands of new payments is not searched.
                added->primitiveAppend(*inverse, this);
            } else {
                added->primitiveAdd(*inverse, this);
            }
        }
    }
    primitiveSetToMany(property, std::move(targets));
}

// An unread to-many is answered with an UnreadListBefore that carries the additions so far, from
// which the full list can be put together later. Any other property gives its plain value, and an
// unread to-one is loaded for it.
QVariant ManagedObject::slotValue(const PropertyDescription &property) const
{
    // A list not read stays unread: its stored members are read only if the previous value is
    // asked for.
    if (property.isToMany() && m_context && !link(property).isLoaded())
        return QVariant::fromValue(UnreadListBefore{unsavedAdditions(property)});
    return value(property);
}

void ManagedObject::primitiveSetAttribute(const PropertyDescription &property,
                                          const QVariant &value)
{
    // Called before the write, while the old value can still be read; the other primitive methods
    // keep the same order.
    if (m_context)
        m_context->willChange(*this, property);
    writableValue(property) = value;
}

void ManagedObject::primitiveSetToOne(const PropertyDescription &property, ManagedObject *target)
{
    ensureLoaded(property);
    Slot &slot = link(property);
    if (slot.target() == target)
        return;
    if (m_context)
        m_context->willChange(*this, property);
    slot.target() = target;
    // The key follows the target, with 0 for none, so that the two never name different objects.
    slot.key() = target ? target->m_primaryKey : 0;
}

void ManagedObject::primitiveSetToMany(const PropertyDescription &property,
                                       QList<ManagedObject *> targets)
{
    ensureLoaded(property);
    Slot &slot = link(property);
    if (slot.targets() == targets)
        return;
    if (m_context)
        m_context->willChange(*this, property);
    slot.targets() = std::move(targets);
}

void ManagedObject::primitiveAdd(const PropertyDescription &property, ManagedObject *target)
{
    // In place: a big list of a fresh object is not copied for every member added.
    if (toMany(property).contains(target))
        return;
    primitiveAppend(property, target);
}

void ManagedObject::primitiveAppend(const PropertyDescription &property, ManagedObject *target)
{
    // An account that takes new payments does not read the thousands it holds already: the new
    // ones wait beside the list until it is read.
    if (!link(property).isLoaded() && mayLeaveUnread()) {
        (void)unsavedAdditions(property);
        // The additions had to be looked at before this call: unsavedAdditions() clears leftovers
        // of an earlier save only as long as the property is not marked changed.
        m_context->willChange(*this, property);
        link(property).targets().append(target);
        return;
    }
    (void)toMany(property);
    if (m_context)
        m_context->willChange(*this, property);
    link(property).targets().append(target);
}

void ManagedObject::primitiveRemove(const PropertyDescription &property, ManagedObject *target)
{
    // A new object that joined an unread list leaves it without the list being read.
    if (!link(property).isLoaded() && mayLeaveUnread() &&
        unsavedAdditions(property).contains(target)) {
        // Only an addition is taken back here, so the stored members need not be known.
        m_context->willChange(*this, property);
        link(property).targets().removeOne(target);
        return;
    }
    // A target that is not among the additions may be a stored member, so the list is loaded to
    // find out. If it is not there either, no change is reported.
    if (!toMany(property).contains(target))
        return;
    if (m_context)
        m_context->willChange(*this, property);
    link(property).targets().removeOne(target);
}

} // namespace tarnwick::platform
