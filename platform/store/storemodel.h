#pragma once

#include "storeerror.h"

#include "../expected.h"
#include "tarnwick_platform_export.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tarnwick::platform {

class EntityDescription;
class ManagedObject;
class ManagedObjectModel;

/// How an attribute is kept. Integers and Booleans may stay unset (an invalid QVariant);
/// `Variant` holds a number, a truth value or a text and keeps which one it was. `Day` is a
/// date that stands for a calendar day: an object holds the start of that day where the user is,
/// the file the day itself (`calendarday.h`), so that it reads alike in every zone; to a model's
/// hash and a file's schema it is a date.
enum class AttributeType {
    String,
    Date,
    Day,
    Decimal,
    Int16,
    Int32,
    Int64,
    Boolean,
    Double,
    Binary,
    Variant
};

/// What deleting an object does to the objects at the other end of one relationship.
enum class DeleteRule { Nullify, Cascade };

enum class Ordering { Unordered, Ordered };
enum class Indexing { None, Indexed };

/// One attribute or relationship of an entity, as the model declares it.
struct TARNWICK_PLATFORM_EXPORT PropertyDescription {
    enum class Kind { Attribute, ToOne, ToMany };
    /// Where the value lives in SQLite: a column of the owner's table, a foreign key in the
    /// destination's table (to-many whose inverse is to-one), or a join table.
    enum class Storage { Column, ChildForeignKey, JoinTable };

    QString name;
    Kind kind = Kind::Attribute;
    AttributeType type = AttributeType::String;
    QVariant defaultValue;
    /// `defaultValue` as the attribute keeps it: what a new object holds until it is set.
    QVariant initialValue;
    bool indexed = false;
    /// The most characters a text attribute may hold in a stored file; 0 for no bound. A file
    /// holding a longer text is refused when it is opened.
    qsizetype maximumLength = 0;

    const EntityDescription *owner = nullptr;
    const EntityDescription *destination = nullptr;
    const PropertyDescription *inverse = nullptr;
    bool ordered = false;
    DeleteRule deleteRule = DeleteRule::Nullify;

    /// Position of the value in every object of the owner and of its sub-entities.
    int index = 0;
    /// Position among the attributes, or among the relationships, of the owner and of its
    /// sub-entities: an object keeps the two apart.
    int place = 0;

    Storage storage = Storage::Column;
    /// The owner's column (attributes and to-ones).
    QString column;
    /// For a to-one whose inverse is ordered: the column holding the position in that list.
    QString orderColumn;
    QString joinTable;
    /// The join table lists this side as its second column.
    bool joinReversed = false;

    bool isAttribute() const { return kind == Kind::Attribute; }
    bool isToOne() const { return kind == Kind::ToOne; }
    bool isToMany() const { return kind == Kind::ToMany; }
    bool isRelationship() const { return kind != Kind::Attribute; }
};

/// The name of a property, for code that reads it of many objects: each entity it is looked up
/// in remembers which property it names, so that the name is hashed and compared once per
/// entity, not at every read. Meant to live as long as the program, as accessors' keys do.
class TARNWICK_PLATFORM_EXPORT PropertyKey {
public:
    explicit PropertyKey(QString name);
    PropertyKey(const PropertyKey &) = delete;
    PropertyKey &operator=(const PropertyKey &) = delete;

    const QString &name() const { return m_name; }

private:
    friend class EntityDescription;
    /// How many keys the entities remember; later keys are looked up by name.
    static constexpr int rememberedKeys = 512;

    QString m_name;
    /// Where each entity remembers this key's property; -1 when it does not.
    int m_slot = -1;
};

/// A value worked out from an object's stored values, readable by key like a stored one.
using ComputedKey = std::function<QVariant(const ManagedObject &object)>;
/// Makes the object class of an entity; entities without one get plain `ManagedObject`s.
using ObjectFactory = std::function<std::unique_ptr<ManagedObject>()>;

/// One entity of a model: its own properties follow the inherited ones.
class TARNWICK_PLATFORM_EXPORT EntityDescription {
public:
    QString name() const { return m_name; }
    const ManagedObjectModel &model() const { return *m_model; }
    const EntityDescription *parent() const { return m_parent; }
    /// The entity at the top of the inheritance chain; its table holds the whole hierarchy.
    const EntityDescription *root() const;
    bool isAbstract() const { return m_abstract; }
    /// The number stored in each row to say which entity the row belongs to.
    int entityId() const { return m_entityId; }
    QString tableName() const { return root()->m_name; }

    const QList<const PropertyDescription *> &properties() const { return m_properties; }
    /// How many of the properties are attributes, and how many relationships.
    int attributeCount() const { return m_attributeCount; }
    int relationshipCount() const { return int(m_properties.size()) - m_attributeCount; }
    const PropertyDescription *property(const QString &name) const;
    /// As above, remembered after the first look-up of \a key in this entity.
    const PropertyDescription *property(const PropertyKey &key) const;
    const ComputedKey *computedKey(const QString &name) const;

    /// This entity and every entity below it.
    const QList<const EntityDescription *> &family() const { return m_family; }
    bool isKindOf(const EntityDescription *other) const;

    std::unique_ptr<ManagedObject> makeObject() const;

private:
    friend class ModelBuilder;

    const ManagedObjectModel *m_model = nullptr;
    QString m_name;
    const EntityDescription *m_parent = nullptr;
    bool m_abstract = false;
    int m_entityId = 0;
    std::vector<std::unique_ptr<PropertyDescription>> m_declared;
    QList<const PropertyDescription *> m_properties;
    int m_attributeCount = 0;
    /// Looked up for every key of every predicate and sort: a plain FNV hash is much cheaper
    /// than QHash's seeded one here.
    struct KeyHash {
        std::size_t operator()(const QString &key) const noexcept
        {
            std::size_t hash = 1469598103934665603ULL;
            for (QChar c : key)
                hash = (hash ^ c.unicode()) * 1099511628211ULL;
            return hash;
        }
    };
    std::unordered_map<QString, const PropertyDescription *, KeyHash> m_byName;
    QHash<QString, ComputedKey> m_computed;
    /// What each key names here, by the key's slot: null before its first look-up. Readers on
    /// several threads may fill a slot at once; they write the same answer.
    std::unique_ptr<std::atomic<const PropertyDescription *>[]> m_remembered =
        std::make_unique<std::atomic<const PropertyDescription *>[]>(PropertyKey::rememberedKeys);
    QList<const EntityDescription *> m_family;
    ObjectFactory m_factory;
};

/// A model: a name, a version identifier and the entities. Its hash changes with any change to
/// entity, attribute or relationship names and kinds, and decides whether a store file fits.
class TARNWICK_PLATFORM_EXPORT ManagedObjectModel {
public:
    QString name() const { return m_name; }
    QString versionIdentifier() const { return m_version; }
    QString versionHash() const { return m_hash; }

    const EntityDescription *entity(const QString &name) const;
    const QList<const EntityDescription *> &entities() const { return m_entityList; }
    /// The entities at the top of their hierarchy, one table each.
    QList<const EntityDescription *> rootEntities() const;
    const EntityDescription *entityWithId(int entityId) const;

private:
    friend class ModelBuilder;

    QString m_name;
    QString m_version;
    QString m_hash;
    std::vector<std::unique_ptr<EntityDescription>> m_entities;
    QList<const EntityDescription *> m_entityList;
    QHash<QString, const EntityDescription *> m_byName;
};

/// Declares a model step by step and checks it as a whole in `build()`.
class TARNWICK_PLATFORM_EXPORT ModelBuilder {
public:
    class EntityBuilder;

    ModelBuilder(QString name, QString versionIdentifier);
    ~ModelBuilder();
    ModelBuilder(const ModelBuilder &) = delete;
    ModelBuilder &operator=(const ModelBuilder &) = delete;

    EntityBuilder &entity(const QString &name, const QString &parent = {});
    /// The bound of each text attribute's length (0 for none), asked for each one by `build()`.
    /// It is no part of the model's hash: files stay compatible when a bound changes.
    using TextLimit = std::function<qsizetype(const QString &entity, const QString &attribute)>;
    void setTextLimit(TextLimit limit) { m_textLimit = std::move(limit); }

    /// Fails with `StoreError::Code::ValidationFailed` on unknown entities or inverses,
    /// inverses that do not point back, repeated names or names that are no identifiers.
    Expected<std::shared_ptr<const ManagedObjectModel>, StoreError> build() const;

private:
    QString m_name;
    QString m_version;
    std::vector<std::unique_ptr<EntityBuilder>> m_entities;
    TextLimit m_textLimit;
};

class TARNWICK_PLATFORM_EXPORT ModelBuilder::EntityBuilder {
public:
    EntityBuilder &abstract();
    EntityBuilder &attribute(const QString &name, AttributeType type, QVariant defaultValue = {},
                             Indexing indexing = Indexing::None);
    EntityBuilder &toOne(const QString &name, const QString &destination,
                         const QString &inverse = {}, DeleteRule rule = DeleteRule::Nullify);
    EntityBuilder &toMany(const QString &name, const QString &destination,
                          const QString &inverse = {}, DeleteRule rule = DeleteRule::Nullify,
                          Ordering ordering = Ordering::Unordered);
    EntityBuilder &computed(const QString &name, ComputedKey key);
    EntityBuilder &factory(ObjectFactory factory);

private:
    friend class ModelBuilder;
    struct Declared {
        PropertyDescription::Kind kind;
        QString name;
        AttributeType type;
        QVariant defaultValue;
        bool indexed;
        QString destination;
        QString inverse;
        DeleteRule rule;
        bool ordered;
    };

    QString m_name;
    QString m_parent;
    bool m_abstract = false;
    QList<Declared> m_properties;
    QHash<QString, ComputedKey> m_computed;
    ObjectFactory m_factory;
};

} // namespace tarnwick::platform
