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

EntityMapping &EntityMapping::rename(const QString &destinationKey, const QString &sourceKey)
{
    m_rules.insert(destinationKey, {Rule::Kind::Rename, sourceKey, {}});
    return *this;
}

EntityMapping &EntityMapping::set(const QString &destinationKey, const QVariant &value)
{
    m_rules.insert(destinationKey, {Rule::Kind::Set, {}, value});
    return *this;
}

EntityMapping &EntityMapping::drop(const QString &destinationKey)
{
    m_rules.insert(destinationKey, {Rule::Kind::Drop, {}, {}});
    return *this;
}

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

bool StoreMigrator::needsMigration(const QString &path) const
{
    const auto metadata = PersistentStore::readMetadata(path);
    return metadata && (metadata->versionHash != m_current->versionHash() ||
                        metadata->modelName != m_current->name());
}

namespace {

StoreError migrationError(const QString &detail, int code = 0)
{
    return {StoreError::Code::MigrationFailed, code, detail};
}

void report(const StoreMigrator::Progress &progress, double fraction)
{
    if (progress)
        progress(std::clamp(fraction, 0.0, 1.0));
}

} // namespace

Expected<void, StoreError> StoreMigrator::migrate(const QString &sourcePath,
                                                  const QString &destinationPath,
                                                  const Progress &progress) const
{
    const auto metadata = PersistentStore::readMetadata(sourcePath);
    if (!metadata)
        return Unexpected(metadata.error());
    const MappingModel *mapping = nullptr;
    for (const MappingModel &candidate : m_mappings) {
        if (candidate.m_source->versionHash() == metadata->versionHash &&
            candidate.m_source->name() == metadata->modelName &&
            candidate.m_destination->versionHash() == m_current->versionHash())
            mapping = &candidate;
    }
    if (!mapping)
        return Unexpected(StoreError{StoreError::Code::MissingMappingModel, 0,
                                     metadata->modelName + u' ' + metadata->versionIdentifier});
    report(progress, 0.0);

    // Work on a copy: SQLite may write to a file it opens, the source must not change.
    const QString sourceCopy = destinationPath + u".migration-source"_s;
    const QString target = destinationPath + u".migration-target"_s;
    const auto cleanUp = [&] {
        (void)PersistentStore::removeFiles(sourceCopy);
        (void)PersistentStore::removeFiles(target);
    };
    cleanUp();
    if (auto copied = PersistentStore::copyFiles(sourcePath, sourceCopy); !copied)
        return copied;

    Expected<void, StoreError> result;
    {
        auto sourceStore = PersistentStore::open(sourceCopy, mapping->m_source);
        auto targetStore = PersistentStore::open(target, mapping->m_destination);
        if (!sourceStore || !targetStore) {
            cleanUp();
            return Unexpected(!sourceStore ? sourceStore.error() : targetStore.error());
        }
        auto from = ObjectContext::create(*sourceStore);
        auto to = ObjectContext::create(*targetStore);
        if (!from || !to) {
            cleanUp();
            return Unexpected(!from ? from.error() : to.error());
        }
        ObjectContext &source = **from;
        ObjectContext &destination = **to;

        // Objects first, so that relationships can find their ends.
        struct Pair {
            const EntityMapping *mapping;
            ManagedObject *source;
            ManagedObject *destination;
        };
        std::vector<Pair> pairs;
        QHash<const ManagedObject *, ManagedObject *> migrated;
        qsizetype total = 0;
        std::vector<QList<ManagedObject *>> objectsPerMapping;
        for (const EntityMapping &entityMapping : mapping->m_entities) {
            auto objects = source.fetch({entityMapping.m_source, {}, {}, 0, false});
            if (!objects) {
                cleanUp();
                return Unexpected(objects.error());
            }
            if (!mapping->m_destination->entity(entityMapping.m_destination)) {
                cleanUp();
                return Unexpected(
                    StoreError{StoreError::Code::UnknownEntity, 0, entityMapping.m_destination});
            }
            total += objects->size();
            objectsPerMapping.push_back(*objects);
        }
        const double steps = std::max<double>(1.0, double(total) * 3.0);
        double done = 0;
        for (std::size_t i = 0; i < mapping->m_entities.size(); ++i) {
            const EntityMapping &entityMapping = mapping->m_entities[i];
            for (ManagedObject *original : objectsPerMapping[i]) {
                ManagedObject *made = destination.insertObject(entityMapping.m_destination);
                if (!made) {
                    cleanUp();
                    return Unexpected(migrationError(entityMapping.m_destination));
                }
                for (const PropertyDescription *property : made->entity().properties()) {
                    if (!property->isAttribute())
                        continue;
                    const auto rule = entityMapping.m_rules.constFind(property->name);
                    QVariant value;
                    if (rule == entityMapping.m_rules.constEnd()) {
                        const PropertyDescription *old =
                            original->entity().property(property->name);
                        if (!old || !old->isAttribute())
                            continue;
                        value = original->value(*old);
                    } else if (rule->kind == EntityMapping::Rule::Kind::Drop) {
                        continue;
                    } else if (rule->kind == EntityMapping::Rule::Kind::Set) {
                        value = rule->value;
                    } else {
                        value = original->value(rule->sourceKey);
                    }
                    if (storevalue::coerce(value, property->type))
                        made->setValue(property->name, value);
                }
                migrated.insert(original, made);
                pairs.push_back({&entityMapping, original, made});
                report(progress, ++done / steps);
            }
        }
        for (const Pair &pair : pairs) {
            for (const PropertyDescription *property : pair.destination->entity().properties()) {
                if (!property->isRelationship())
                    continue;
                const auto rule = pair.mapping->m_rules.constFind(property->name);
                QString sourceKey = property->name;
                if (rule != pair.mapping->m_rules.constEnd()) {
                    if (rule->kind != EntityMapping::Rule::Kind::Rename)
                        continue;
                    sourceKey = rule->sourceKey;
                }
                const PropertyDescription *old = pair.source->entity().property(sourceKey);
                if (!old || !old->isRelationship())
                    continue;
                if (property->isToOne()) {
                    ManagedObject *referenced =
                        old->isToOne() ? pair.source->object(sourceKey) : nullptr;
                    ManagedObject *mapped = migrated.value(referenced);
                    if (mapped && mapped->entity().isKindOf(property->destination))
                        pair.destination->setObject(property->name, mapped);
                } else {
                    QList<ManagedObject *> targets;
                    const QList<ManagedObject *> oldTargets =
                        old->isToMany() ? pair.source->objects(sourceKey)
                                        : QList<ManagedObject *>{pair.source->object(sourceKey)};
                    for (ManagedObject *referenced : oldTargets) {
                        ManagedObject *mapped = migrated.value(referenced);
                        if (mapped && mapped->entity().isKindOf(property->destination))
                            targets.append(mapped);
                    }
                    pair.destination->setObjects(property->name, targets);
                }
            }
            report(progress, ++done / steps);
        }
        for (const Pair &pair : pairs) {
            if (pair.mapping->m_policy) {
                if (auto applied = pair.mapping->m_policy(*pair.source, *pair.destination);
                    !applied) {
                    result = applied;
                    break;
                }
            }
            report(progress, ++done / steps);
        }
        if (result)
            result = destination.save();
    }
    if (!result) {
        cleanUp();
        return result;
    }
    (void)PersistentStore::removeFiles(sourceCopy);
    if (auto removed = PersistentStore::removeFiles(destinationPath); !removed) {
        cleanUp();
        return removed;
    }
    if (!QFile::rename(target, destinationPath)) {
        cleanUp();
        return Unexpected(migrationError(destinationPath));
    }
    report(progress, 1.0);
    return {};
}

} // namespace tarnwick::platform
