/*
 * Carries the objects of a store written under one model into a new store under another, driven by
 * rules per entity and per key. StoreMigrator picks a mapping by the metadata in the file, copies
 * the source and fills a separate target file, which takes the destination's place only after it
 * has been saved. Between the two open contexts, Migration makes every object first, then connects
 * relationships, then runs the policies, as each stage relies on what the one before it made.
 * Rules are keyed by the destination's property name, and a property without a rule is matched to
 * the old one of the same name.
 */
#include "storemigration.h"

#include "objectcontext.h"
#include "persistentstore.h"
#include "storevalue.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

EntityMapping::EntityMapping(QString sourceEntity, QString destinationEntity)
    : m_source(std::move(sourceEntity))
    , m_destination(std::move(destinationEntity))
{}

// The new key comes first, the old one second: rename(u"title"_s, u"name"_s) fills the new `title`
// from the old `name`. It serves attributes and relationships alike. A later rule for the same
// destination key takes the place of an earlier one.
EntityMapping &EntityMapping::rename(const QString &destinationKey, const QString &sourceKey)
{
    m_rules.insert(destinationKey, {Rule::Kind::Rename, sourceKey, {}});
    return *this;
}

// Acts on attributes only: connect() passes over a relationship that has this rule. The value goes
// through the same coercion as a copied one, so one that does not fit the attribute's type leaves
// the default.
EntityMapping &EntityMapping::set(const QString &destinationKey, const QVariant &value)
{
    m_rules.insert(destinationKey, {Rule::Kind::Set, {}, value});
    return *this;
}

// Needed where the old entity has a property of the same name, which would be carried over without
// a rule. The new attribute then keeps its default, and a relationship is not connected.
EntityMapping &EntityMapping::drop(const QString &destinationKey)
{
    m_rules.insert(destinationKey, {Rule::Kind::Drop, {}, {}});
    return *this;
}

// Null means no rule, which callers take as "match by name", not as "leave out". The pointer leads
// into this mapping's own rules, so it must not outlive them.
const EntityMapping::Rule *EntityMapping::rule(const QString &destinationKey) const
{
    const auto found = m_rules.constFind(destinationKey);
    return found == m_rules.constEnd() ? nullptr : &found.value();
}

// Runs once for each pair of old and new object, after all relationships are connected; an error
// it returns ends the migration before anything is saved.
EntityMapping &EntityMapping::policy(Policy policy)
{
    m_policy = std::move(policy);
    return *this;
}

MappingModel::MappingModel(std::shared_ptr<const ManagedObjectModel> source,
                           std::shared_ptr<const ManagedObjectModel> destination)
    : m_source(std::move(source))
    , m_destination(std::move(destination))
{}

// Only source entities named here are fetched; there is no mapping by default for the others. The
// reference returned lets rules be chained onto the new entry.
EntityMapping &MappingModel::map(const QString &sourceEntity, const QString &destinationEntity)
{
    m_entities.emplace_back(sourceEntity, destinationEntity);
    return m_entities.back();
}

StoreMigrator::StoreMigrator(std::shared_ptr<const ManagedObjectModel> current)
    : m_current(std::move(current))
{}

void StoreMigrator::addMapping(MappingModel mapping)
{
    m_mappings.push_back(std::move(mapping));
}

// A file whose metadata cannot be read also gives false, so false alone does not mean that the
// store matches the current model.
bool StoreMigrator::needsMigration(const QString &path) const
{
    const auto metadata = PersistentStore::readMetadata(path);
    return metadata && (metadata->versionHash != m_current->versionHash() ||
                        metadata->modelName != m_current->name());
}

// A mapping must lead straight to the current model: mappings are not chained over versions in
// between. The first match wins, so the order of addMapping() decides between two that fit.
const MappingModel *StoreMigrator::mappingFor(const PersistentStore::Metadata &metadata) const
{
    for (const MappingModel &candidate : m_mappings) {
        if (candidate.source()->versionHash() == metadata.versionHash &&
            candidate.source()->name() == metadata.modelName &&
            candidate.destination()->versionHash() == m_current->versionHash())
            return &candidate;
    }
    return nullptr;
}

namespace {

/// One migration between two open contexts: objects, then relationships, then policies.
class Migration {
public:
    // Keeps references only, the progress callback included, so all four arguments must outlive
    // run().
    Migration(const MappingModel &mapping, ObjectContext &source, ObjectContext &destination,
              const StoreMigrator::Progress &progress)
        : m_mapping(mapping)
        , m_source(source)
        , m_destination(destination)
        , m_progress(progress)
    {}

    // The destination is saved once, at the very end, so an error from any stage returns before
    // this code has saved an object.
    Expected<void, StoreError> run()
    {
        if (auto made = makeObjects(); !made)
            return made;
        for (const Pair &pair : m_pairs) {
            connect(pair);
            step();
        }
        for (const Pair &pair : m_pairs) {
            if (const auto &policy = pair.mapping->objectPolicy()) {
                if (auto applied = policy(*pair.source, *pair.destination); !applied)
                    return applied;
            }
            step();
        }
        return m_destination.save();
    }

private:
    struct Pair {
        const EntityMapping *mapping;
        ManagedObject *source;
        ManagedObject *destination;
    };

    // Called once per object in each of the three stages. With 4 objects m_steps is 12, so
    // connecting the first object is step 5 and reports about 0.42. The last step reports 1.0
    // before the save, so success shows only in the result.
    void step()
    {
        ++m_done;
        if (m_progress)
            m_progress(std::min(1.0, m_done / m_steps));
    }

    // Fetches everything before inserting anything: the total is then known for the progress, and
    // an unknown or abstract destination entity is refused while the destination is still empty.
    Expected<void, StoreError> makeObjects()
    {
        std::vector<QList<ManagedObject *>> objects;
        qsizetype total = 0;
        for (const EntityMapping &entity : m_mapping.entities()) {
            auto fetched = m_source.fetch({entity.sourceEntity(), {}, {}, 0, false});
            if (!fetched)
                return Unexpected(fetched.error());
            const EntityDescription *target =
                m_mapping.destination()->entity(entity.destinationEntity());
            if (!target || target->isAbstract())
                return Unexpected(
                    StoreError{StoreError::Code::UnknownEntity, 0, entity.destinationEntity()});
            total += fetched->size();
            objects.push_back(*fetched);
        }
        // Three stages per object; at least 1, so that a store without objects never leaves a zero
        // divisor.
        m_steps = std::max(1.0, double(total) * 3.0);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // `objects` was filled in the order of entities(), so the same index gives the mapping
            // its objects were fetched for.
            const EntityMapping &entity = m_mapping.entities()[i];
            for (ManagedObject *original : objects[i]) {
                ManagedObject *made = m_destination.insertObject(entity.destinationEntity());
                copyAttributes(entity, *original, *made);
                // An original fetched by two entity mappings keeps only the later object here, and
                // relationships lead to that one; m_pairs still holds both.
                m_migrated.insert(original, made);
                m_pairs.push_back({&entity, original, made});
                step();
            }
        }
        return {};
    }

    // Goes by the new entity's attributes, so an old attribute that no new one asks for is left
    // behind.
    static void copyAttributes(const EntityMapping &entity, const ManagedObject &from,
                               ManagedObject &to)
    {
        for (const PropertyDescription *property : to.entity().properties()) {
            if (!property->isAttribute())
                continue;
            const EntityMapping::Rule *rule = entity.rule(property->name);
            QVariant value;
            if (!rule) {
                const PropertyDescription *old = from.entity().property(property->name);
                // A new attribute without an old one, or whose name belonged to a relationship,
                // keeps its default.
                if (!old || !old->isAttribute())
                    continue;
                value = from.value(*old);
            } else if (rule->kind == EntityMapping::Rule::Kind::Drop) {
                continue;
            } else if (rule->kind == EntityMapping::Rule::Kind::Set) {
                value = rule->value;
            } else {
                value = from.value(rule->sourceKey);
            }
            // A value the new type cannot hold leaves the default.
            if (storevalue::coerce(value, property->type))
                to.setValue(property->name, value);
        }
    }

    // Null for an original that was not migrated, for a null original (an empty to-one
    // relationship), and for a new object whose entity the relationship does not accept. connect()
    // leaves all of these out.
    ManagedObject *counterpart(ManagedObject *original, const PropertyDescription &property) const
    {
        ManagedObject *mapped = m_migrated.value(original);
        return mapped && mapped->entity().isKindOf(property.destination) ? mapped : nullptr;
    }

    // Needs every object made beforehand, since a relationship may lead to an object of an entity
    // mapped later.
    void connect(const Pair &pair)
    {
        for (const PropertyDescription *property : pair.destination->entity().properties()) {
            if (!property->isRelationship())
                continue;
            const EntityMapping::Rule *rule = pair.mapping->rule(property->name);
            if (rule && rule->kind != EntityMapping::Rule::Kind::Rename)
                continue;
            const QString sourceKey = rule ? rule->sourceKey : property->name;
            const PropertyDescription *old = pair.source->entity().property(sourceKey);
            if (!old || !old->isRelationship())
                continue;
            // Reads by the old property's kind while the write below goes by the new one's, so a
            // relationship may change between to-one and to-many. From to-many to to-one, the
            // first target that has a counterpart is kept; from to-one to to-many, the list holds
            // one object or none.
            const QList<ManagedObject *> originals =
                old->isToMany() ? pair.source->objects(sourceKey)
                                : QList<ManagedObject *>{pair.source->object(sourceKey)};
            QList<ManagedObject *> targets;
            for (ManagedObject *original : originals) {
                if (ManagedObject *mapped = counterpart(original, *property))
                    targets.append(mapped);
            }
            if (property->isToOne())
                pair.destination->setObject(property->name, targets.value(0, nullptr));
            else
                pair.destination->setObjects(property->name, targets);
        }
    }

    const MappingModel &m_mapping;
    ObjectContext &m_source;
    ObjectContext &m_destination;
    const StoreMigrator::Progress &m_progress;
    std::vector<Pair> m_pairs;
    QHash<const ManagedObject *, ManagedObject *> m_migrated;
    double m_steps = 1;
    double m_done = 0;
};

StoreError migrationError(const QString &detail)
{
    return {StoreError::Code::MigrationFailed, 0, detail};
}

// The stores and contexts are local, so they are released before migrate() moves or removes the
// files. Contexts are declared after their stores and so go first.
Expected<void, StoreError> migrateFiles(const MappingModel &mapping, const QString &sourceCopy,
                                        const QString &target,
                                        const StoreMigrator::Progress &progress)
{
    auto sourceStore = PersistentStore::open(sourceCopy, mapping.source());
    if (!sourceStore)
        return Unexpected(sourceStore.error());
    auto targetStore = PersistentStore::open(target, mapping.destination());
    if (!targetStore)
        return Unexpected(targetStore.error());
    auto source = ObjectContext::create(*sourceStore);
    if (!source)
        return Unexpected(source.error());
    auto destination = ObjectContext::create(*targetStore);
    if (!destination)
        return Unexpected(destination.error());
    return Migration(mapping, **source, **destination, progress).run();
}

} // namespace

Expected<void, StoreError> StoreMigrator::migrate(const QString &sourcePath,
                                                  const QString &destinationPath,
                                                  const Progress &progress) const
{
    const auto metadata = PersistentStore::readMetadata(sourcePath);
    if (!metadata)
        return Unexpected(metadata.error());
    const MappingModel *mapping = mappingFor(*metadata);
    if (!mapping)
        return Unexpected(StoreError{StoreError::Code::MissingMappingModel, 0,
                                     metadata->modelName + u' ' + metadata->versionIdentifier});
    if (progress)
        progress(0.0);

    // Work on a copy: SQLite may write to a file it opens, and the source must not change.
    const QString sourceCopy = destinationPath + u".migration-source"_s;
    // Both working files are named after the destination and lie beside it; two migrations to the
    // same destination at once would share them.
    const QString target = destinationPath + u".migration-target"_s;
    const auto cleanUp = [&] {
        (void)PersistentStore::removeFiles(sourceCopy);
        (void)PersistentStore::removeFiles(target);
    };
    // Clears what an earlier run that was cut short left behind; otherwise the new objects would
    // be added to a half-filled target.
    cleanUp();
    if (auto copied = PersistentStore::copyFiles(sourcePath, sourceCopy); !copied)
        return copied;
    if (auto migrated = migrateFiles(*mapping, sourceCopy, target, progress); !migrated) {
        cleanUp();
        return migrated;
    }
    (void)PersistentStore::removeFiles(sourceCopy);
    // The first point at which the destination itself is touched: any failure before this leaves
    // it as it was.
    if (!PersistentStore::replaceFile(target, destinationPath)) {
        cleanUp();
        return Unexpected(migrationError(destinationPath));
    }
    if (progress)
        progress(1.0);
    return {};
}

} // namespace tarnwick::platform
