/*
 * Turns the step-by-step declarations of a model into a checked, linked graph of entity and
 * property descriptions, and answers look-ups on it. The builder methods just record what they are
 * given; build() creates the entities, links parents, flattens inherited properties, resolves
 * inverses, assigns storage and computes the hash, in an order where each pass relies on the ones
 * before it. The finished model is handed out as const, and what still changes afterwards is the
 * per-entity memory of property keys, which is filled atomically on first use. Entities and
 * properties point at each other with raw pointers, so these hold as long as the model lives.
 */
#include "storemodel.h"

#include "managedobject.h"
#include "storevalue.h"

#include <QCryptographicHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

// An entity without a parent is its own root. The walk ends because build() has refused
// inheritance cycles before anything calls this.
const EntityDescription *EntityDescription::root() const
{
    const EntityDescription *entity = this;
    while (entity->m_parent)
        entity = entity->m_parent;
    return entity;
}

// Covers inherited properties too, since build() enters the whole flattened list of an entity in
// its name table. An unknown name gives null.
const PropertyDescription *EntityDescription::property(const QString &name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

namespace {

// Constant initialisation puts this counter in place before any dynamic initialiser runs, so keys
// defined as static objects in other source files can take slots whatever the initialisation
// order.
constinit std::atomic<int> nextKeySlot = 0;

// Remembered in place of a key that names no property of the entity.
const PropertyDescription noProperty;

} // namespace

PropertyKey::PropertyKey(QString name)
    : m_name(std::move(name))
{
    // The slot just has to be unique and orders no other memory, so relaxed is enough. The first
    // 512 keys get slots 0 to 511; the next draws 512, keeps -1 and is looked up by name at each
    // read. Slots are not given back when a key is destroyed, and two keys of the same name take
    // two slots.
    const int slot = nextKeySlot.fetch_add(1, std::memory_order_relaxed);
    if (slot < rememberedKeys)
        m_slot = slot;
}

// Gives the same answer as the look-up by name, which it falls back on for a key without a slot
// and for the first look-up of a key in this entity.
const PropertyDescription *EntityDescription::property(const PropertyKey &key) const
{
    if (key.m_slot < 0)
        return property(key.m_name);
    std::atomic<const PropertyDescription *> &remembered = m_remembered[std::size_t(key.m_slot)];
    const PropertyDescription *known = remembered.load(std::memory_order_acquire);
    // Null means not yet looked up, so a failed search has to be stored as something else: the
    // address of noProperty. Without that mark, a key unknown to this entity would be searched for
    // again at each read. Threads that race here search the same unchanging table and store the
    // same pointer.
    if (!known) {
        const PropertyDescription *found = property(key.m_name);
        known = found ? found : &noProperty;
        remembered.store(known, std::memory_order_release);
    }
    // The mark must not leave this method: callers test for null, and noProperty is an empty
    // description with no owner.
    return known == &noProperty ? nullptr : known;
}

// The nearest declaration wins, so a sub-entity can replace a computed key of its parent. The
// pointer leads into the entity's own table, which build() does not touch again once the model is
// returned.
const ComputedKey *EntityDescription::computedKey(const QString &name) const
{
    for (const EntityDescription *entity = this; entity; entity = entity->m_parent) {
        const auto found = entity->m_computed.constFind(name);
        if (found != entity->m_computed.constEnd())
            return &found.value();
    }
    return nullptr;
}

// An entity counts as a kind of itself, which is what puts each entity in its own family.
bool EntityDescription::isKindOf(const EntityDescription *other) const
{
    for (const EntityDescription *entity = this; entity; entity = entity->m_parent) {
        if (entity == other)
            return true;
    }
    return false;
}

// A sub-entity without a factory uses that of its nearest ancestor that has one, so its objects
// are of the ancestor's class. Abstractness is not checked here.
std::unique_ptr<ManagedObject> EntityDescription::makeObject() const
{
    for (const EntityDescription *entity = this; entity; entity = entity->m_parent) {
        if (entity->m_factory)
            return entity->m_factory();
    }
    return std::make_unique<ManagedObject>();
}

const EntityDescription *ManagedObjectModel::entity(const QString &name) const
{
    return m_byName.value(name);
}

QList<const EntityDescription *> ManagedObjectModel::rootEntities() const
{
    QList<const EntityDescription *> roots;
    for (const EntityDescription *entity : m_entityList) {
        if (!entity->parent())
            roots.append(entity);
    }
    return roots;
}

const EntityDescription *ManagedObjectModel::entityWithId(int entityId) const
{
    // Ids start at 1 and follow the order of declaration: with three entities, 1 to 3 map to list
    // positions 0 to 2, while 0 and 4 give null.
    if (entityId < 1 || entityId > m_entityList.size())
        return nullptr;
    return m_entityList.at(entityId - 1);
}

ModelBuilder::ModelBuilder(QString name, QString versionIdentifier)
    : m_name(std::move(name))
    , m_version(std::move(versionIdentifier))
{}

ModelBuilder::~ModelBuilder() = default;

// Asking for a name again returns the builder made the first time, and the parent passed then has
// no effect. The builders are held by pointer, so a returned reference stays valid while more
// entities are added.
ModelBuilder::EntityBuilder &ModelBuilder::entity(const QString &name, const QString &parent)
{
    for (const auto &entity : m_entities) {
        if (entity->m_name == name)
            return *entity;
    }
    auto builder = std::make_unique<EntityBuilder>();
    builder->m_name = name;
    builder->m_parent = parent;
    m_entities.push_back(std::move(builder));
    return *m_entities.back();
}

ModelBuilder::EntityBuilder &ModelBuilder::EntityBuilder::abstract()
{
    m_abstract = true;
    return *this;
}

ModelBuilder::EntityBuilder &ModelBuilder::EntityBuilder::attribute(const QString &name,
                                                                    AttributeType type,
                                                                    QVariant defaultValue,
                                                                    Indexing indexing)
{
    m_properties.append({PropertyDescription::Kind::Attribute,
                         name,
                         type,
                         std::move(defaultValue),
                         indexing == Indexing::Indexed,
                         {},
                         {},
                         DeleteRule::Nullify,
                         false});
    return *this;
}

ModelBuilder::EntityBuilder &ModelBuilder::EntityBuilder::toOne(const QString &name,
                                                                const QString &destination,
                                                                const QString &inverse,
                                                                DeleteRule rule)
{
    // A to-one is marked as indexed without being asked: its column is the foreign key through
    // which a to-many inverse finds its objects.
    m_properties.append({PropertyDescription::Kind::ToOne,
                         name,
                         AttributeType::Int64,
                         {},
                         true,
                         destination,
                         inverse,
                         rule,
                         false});
    return *this;
}

ModelBuilder::EntityBuilder &ModelBuilder::EntityBuilder::toMany(const QString &name,
                                                                 const QString &destination,
                                                                 const QString &inverse,
                                                                 DeleteRule rule, Ordering ordering)
{
    m_properties.append({PropertyDescription::Kind::ToMany,
                         name,
                         AttributeType::Int64,
                         {},
                         false,
                         destination,
                         inverse,
                         rule,
                         ordering == Ordering::Ordered});
    return *this;
}

ModelBuilder::EntityBuilder &ModelBuilder::EntityBuilder::computed(const QString &name,
                                                                   ComputedKey key)
{
    // A second key of the same name replaces the first.
    m_computed.insert(name, std::move(key));
    return *this;
}

ModelBuilder::EntityBuilder &ModelBuilder::EntityBuilder::factory(ObjectFactory factory)
{
    m_factory = std::move(factory);
    return *this;
}

namespace {

StoreError invalid(const QString &detail)
{
    return {StoreError::Code::ValidationFailed, 0, detail};
}

// These names become table and column names. The Z_ prefix is refused because build() uses it for
// the names it makes up, such as order columns and join tables. Thus Item_2 passes, while 2nd, _x
// and Z_Item do not. \A and \z tie the match to the whole text; a closing $ would let a trailing
// line break through.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression pattern(u"\\A[A-Za-z][A-Za-z0-9_]*\\z"_s);
    return pattern.match(name).hasMatch() && !name.startsWith(u"Z_"_s);
}

// These words go into the model's hash, so changing one makes existing files of models that use
// the type count as another version. Date and Day share a word, so switching an attribute between
// them leaves the hash alone.
QString typeName(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
        return u"string"_s;
    case AttributeType::Date:
    case AttributeType::Day:
        return u"date"_s;
    case AttributeType::Decimal:
        return u"decimal"_s;
    case AttributeType::Int16:
        return u"int16"_s;
    case AttributeType::Int32:
        return u"int32"_s;
    case AttributeType::Int64:
        return u"int64"_s;
    case AttributeType::Boolean:
        return u"boolean"_s;
    case AttributeType::Double:
        return u"double"_s;
    case AttributeType::Binary:
        return u"binary"_s;
    case AttributeType::Variant:
        return u"variant"_s;
    }
    return {};
}

} // namespace

// The builder is left unchanged, so each call makes a separate model. The first fault found ends
// the build, and the half-made model is dropped with it.
Expected<std::shared_ptr<const ManagedObjectModel>, StoreError> ModelBuilder::build() const
{
    auto model = std::make_shared<ManagedObjectModel>();
    model->m_name = m_name;
    model->m_version = m_version;

    QHash<QString, EntityDescription *> byName;
    for (const auto &builder : m_entities) {
        if (!isIdentifier(builder->m_name))
            return Unexpected(
                invalid(u"Entity name %1 is not an identifier"_s.arg(builder->m_name)));
        auto entity = std::make_unique<EntityDescription>();
        entity->m_model = model.get();
        entity->m_name = builder->m_name;
        entity->m_abstract = builder->m_abstract;
        // The id is the position plus one, so inserting or reordering entities renumbers those
        // behind. The hash takes entities in the same order and changes along with it.
        entity->m_entityId = int(model->m_entities.size()) + 1;
        entity->m_computed = builder->m_computed;
        entity->m_factory = builder->m_factory;
        byName.insert(entity->m_name, entity.get());
        model->m_entities.push_back(std::move(entity));
    }
    // Parents are linked in a second pass so that a child may be declared before its parent. Both
    // vectors have the same order, so index i means the same entity in each.
    for (std::size_t i = 0; i < m_entities.size(); ++i) {
        const auto &builder = m_entities[i];
        if (builder->m_parent.isEmpty())
            continue;
        EntityDescription *parent = byName.value(builder->m_parent);
        if (!parent)
            return Unexpected(invalid(u"Unknown parent entity %1"_s.arg(builder->m_parent)));
        model->m_entities[i]->m_parent = parent;
    }
    // This has to come before root(), isKindOf() or the flattening, which would not end on a
    // cycle. A chain without a cycle has at most as many steps as there are entities: with three,
    // reaching a fourth step proves a loop.
    for (const auto &entity : model->m_entities) {
        int depth = 0;
        for (const EntityDescription *e = entity.get(); e; e = e->m_parent) {
            if (++depth > int(model->m_entities.size()))
                return Unexpected(invalid(u"Inheritance cycle at %1"_s.arg(entity->m_name)));
        }
    }

    // Declared properties, then the flattened lists parents first.
    QHash<const PropertyDescription *, QString> inverseNames;
    for (std::size_t i = 0; i < m_entities.size(); ++i) {
        EntityDescription *entity = model->m_entities[i].get();
        for (const auto &declared : m_entities[i]->m_properties) {
            if (!isIdentifier(declared.name))
                return Unexpected(
                    invalid(u"Property name %1 is not an identifier"_s.arg(declared.name)));
            auto property = std::make_unique<PropertyDescription>();
            property->name = declared.name;
            property->kind = declared.kind;
            property->type = declared.type;
            property->defaultValue = declared.defaultValue;
            property->indexed = declared.indexed;
            // The limit is asked for text attributes alone; other properties keep 0, no bound.
            if (m_textLimit && declared.kind == PropertyDescription::Kind::Attribute &&
                declared.type == AttributeType::String)
                property->maximumLength = m_textLimit(entity->m_name, declared.name);
            property->owner = entity;
            property->ordered = declared.ordered;
            property->deleteRule = declared.rule;
            if (property->isRelationship()) {
                property->destination = byName.value(declared.destination);
                if (!property->destination)
                    return Unexpected(invalid(u"Unknown destination %1 of %2.%3"_s.arg(
                        declared.destination, entity->m_name, declared.name)));
            }
            // The inverse is kept by name for now, because the destination's properties may not
            // have been created yet.
            inverseNames.insert(property.get(), declared.inverse);
            entity->m_declared.push_back(std::move(property));
        }
    }
    // Fills the parent first, however the entities were declared, and then appends the entity's
    // own properties to a copy of the parent's list. Inherited properties therefore keep their
    // index and place in each sub-entity. An entity that already has a list is skipped, so its
    // properties are numbered once.
    std::function<void(EntityDescription *)> flatten = [&](EntityDescription *entity) {
        if (!entity->m_properties.isEmpty())
            return;
        QList<const PropertyDescription *> list;
        if (entity->m_parent) {
            auto *parent = const_cast<EntityDescription *>(entity->m_parent);
            flatten(parent);
            list = parent->m_properties;
        }
        // Counting goes on where the parent stopped. If the parent has two attributes and one
        // relationship, a child's new attribute gets index 3 and place 2, and a relationship after
        // it gets index 4 and place 1.
        int attributes = entity->m_parent ? entity->m_parent->m_attributeCount : 0;
        int relationships = int(list.size()) - attributes;
        for (auto &property : entity->m_declared) {
            // A default that cannot be converted to the attribute's type does not fail the build;
            // the attribute then starts out unset.
            if (property->isAttribute())
                property->initialValue =
                    storevalue::coerce(property->defaultValue, property->type).value_or(QVariant());
            property->index = int(list.size());
            property->place = property->isAttribute() ? attributes++ : relationships++;
            list.append(property.get());
        }
        entity->m_properties = list;
        entity->m_attributeCount = attributes;
    };
    for (const auto &entity : model->m_entities)
        flatten(entity.get());

    // Names are unique in a whole hierarchy: its entities share one table.
    QHash<const EntityDescription *, QHash<QString, const PropertyDescription *>> columnsPerRoot;
    for (const auto &entity : model->m_entities) {
        for (const PropertyDescription *property : entity->m_properties) {
            entity->m_byName.emplace(property->name, property);
            auto &columns = columnsPerRoot[entity->root()];
            const PropertyDescription *seen = columns.value(property->name);
            // An inherited property turns up again in each sub-entity as the same pointer, which
            // is fine. A different pointer under the same name is a clash, even between two
            // siblings that do not inherit from each other, since both would need the same column
            // of the root's table.
            if (seen && seen != property)
                return Unexpected(
                    invalid(u"Property %1 declared twice in the hierarchy of %2"_s.arg(
                        property->name, entity->root()->m_name)));
            columns.insert(property->name, property);
        }
    }

    for (const auto &entity : model->m_entities) {
        for (auto &property : entity->m_declared) {
            if (!property->isRelationship())
                continue;
            const QString inverseName = inverseNames.value(property.get());
            // A relationship may go without an inverse; its pointer then stays null.
            if (inverseName.isEmpty())
                continue;
            // This look-up needs the name tables filled above and also finds properties the
            // destination inherits.
            const PropertyDescription *inverse = property->destination->property(inverseName);
            if (!inverse || !inverse->isRelationship())
                return Unexpected(invalid(u"Unknown inverse %1 of %2.%3"_s.arg(
                    inverseName, entity->m_name, property->name)));
            property->inverse = inverse;
        }
    }
    // A pass of its own, because the check reads the inverse's inverse, which is not set until all
    // relationships have been resolved.
    for (const auto &entity : model->m_entities) {
        for (auto &property : entity->m_declared) {
            const PropertyDescription *inverse = property->inverse;
            // Both sides must name each other. The second test catches an inverse that points at a
            // sub-entity: if Animal declares owner and the other side's destination is Dog, the
            // look-up through Dog finds the inherited owner, but Animal is not a kind of Dog.
            if (inverse &&
                (inverse->inverse != property.get() || !entity->isKindOf(inverse->destination)))
                return Unexpected(invalid(
                    u"Inverse of %1.%2 does not point back"_s.arg(entity->m_name, property->name)));
            // The position in an ordered list is kept in a column beside the to-one's foreign key,
            // and a many-to-many pair has no to-one side to carry it.
            if (property->ordered && inverse && inverse->isToMany())
                return Unexpected(invalid(u"Ordered many-to-many %1.%2 is not supported"_s.arg(
                    entity->m_name, property->name)));
        }
    }

    // Storage.
    for (const auto &entity : model->m_entities) {
        // Each property is handled once, at the entity that declares it; sub-entities share the
        // same description. The inverses must be final by now, as they decide the storage.
        for (auto &property : entity->m_declared) {
            PropertyDescription &p = *property;
            switch (p.kind) {
            case PropertyDescription::Kind::Attribute:
                p.storage = PropertyDescription::Storage::Column;
                p.column = p.name;
                break;
            case PropertyDescription::Kind::ToOne:
                p.storage = PropertyDescription::Storage::Column;
                p.column = p.name;
                if (p.inverse && p.inverse->ordered)
                    p.orderColumn = u"Z_ORD_"_s + p.name;
                break;
            case PropertyDescription::Kind::ToMany:
                // With a to-one on the other side, its column already holds the link. A to-many
                // facing another to-many, or without an inverse, needs a join table.
                if (p.inverse && p.inverse->isToOne()) {
                    p.storage = PropertyDescription::Storage::ChildForeignKey;
                } else {
                    p.storage = PropertyDescription::Storage::JoinTable;
                    const QString own = entity->m_name + u'_' + p.name;
                    if (p.inverse) {
                        const QString other = p.inverse->owner->m_name + u'_' + p.inverse->name;
                        // Both sides must arrive at one table, so the name that sorts first is
                        // used. For Item.tags and Tag.items, Item_tags sorts before Tag_items:
                        // both get Z_Item_tags, and Tag.items is the reversed side.
                        p.joinReversed = other < own;
                        p.joinTable = u"Z_"_s + (p.joinReversed ? other : own);
                    } else {
                        p.joinTable = u"Z_"_s + own;
                    }
                }
                break;
            }
        }
    }

    for (const auto &entity : model->m_entities) {
        for (const auto &other : model->m_entities) {
            // The family starts from the entity's own kind and takes in all levels below, in order
            // of declaration.
            if (other->isKindOf(entity.get()))
                entity->m_family.append(other.get());
        }
        model->m_entityList.append(entity.get());
        model->m_byName.insert(entity->m_name, entity.get());
    }

    // The hash covers names, parents, abstractness, types, destinations, inverses, cardinality and
    // ordering, in order of declaration. Default values, indexes, delete rules, text limits,
    // computed keys and the model's own name and version stay out, so changing those keeps
    // existing files compatible.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const EntityDescription *entity : std::as_const(model->m_entityList)) {
        QString line = u"E %1 %2 %3\n"_s.arg(entity->m_name,
                                             entity->m_parent ? entity->m_parent->m_name : u"-"_s,
                                             entity->m_abstract ? u"abstract"_s : u"concrete"_s);
        // Declared properties are enough here: inherited ones are hashed with the parent, whose
        // name is in the entity's line.
        for (const auto &property : entity->m_declared) {
            if (property->isAttribute()) {
                line += u"A %1 %2\n"_s.arg(property->name, typeName(property->type));
            } else {
                line += u"R %1 %2 %3 %4 %5\n"_s.arg(
                    property->name, property->destination->m_name,
                    property->inverse ? property->inverse->name : u"-"_s,
                    property->isToMany() ? u"many"_s : u"one"_s,
                    property->ordered ? u"ordered"_s : u"unordered"_s);
            }
        }
        hash.addData(line.toUtf8());
    }
    model->m_hash = QString::fromLatin1(hash.result().toHex());
    return std::shared_ptr<const ManagedObjectModel>(std::move(model));
}

} // namespace tarnwick::platform
