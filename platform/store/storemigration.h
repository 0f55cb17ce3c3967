#pragma once

#include "managedobject.h"
#include "persistentstore.h"
#include "storeerror.h"
#include "storemodel.h"

#include "../expected.h"
#include "tarnwick_platform_export.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace tarnwick::platform {

/// How the objects of one source entity become objects of one destination entity. Attributes
/// and relationships of the same name carry over unless renamed, set or dropped here.
class TARNWICK_PLATFORM_EXPORT EntityMapping {
public:
    /// Runs per migrated object after attributes and relationships, reading and writing by key.
    using Policy = std::function<Expected<void, StoreError>(const ManagedObject &source,
                                                            ManagedObject &destination)>;

    EntityMapping(QString sourceEntity, QString destinationEntity);

    EntityMapping &rename(const QString &destinationKey, const QString &sourceKey);
    EntityMapping &set(const QString &destinationKey, const QVariant &value);
    EntityMapping &drop(const QString &destinationKey);
    EntityMapping &policy(Policy policy);

    struct Rule {
        enum class Kind { Rename, Set, Drop };
        Kind kind;
        QString sourceKey;
        QVariant value;
    };

    QString sourceEntity() const { return m_source; }
    QString destinationEntity() const { return m_destination; }
    /// The rule for a destination key, or null when the key carries over by name.
    const Rule *rule(const QString &destinationKey) const;
    const Policy &objectPolicy() const { return m_policy; }

private:
    QString m_source;
    QString m_destination;
    QHash<QString, Rule> m_rules;
    Policy m_policy;
};

/// The way from one model version to another: the entity mappings to run.
class TARNWICK_PLATFORM_EXPORT MappingModel {
public:
    MappingModel(std::shared_ptr<const ManagedObjectModel> source,
                 std::shared_ptr<const ManagedObjectModel> destination);

    EntityMapping &map(const QString &sourceEntity, const QString &destinationEntity);

    const std::shared_ptr<const ManagedObjectModel> &source() const { return m_source; }
    const std::shared_ptr<const ManagedObjectModel> &destination() const { return m_destination; }
    const std::vector<EntityMapping> &entities() const { return m_entities; }

private:
    std::shared_ptr<const ManagedObjectModel> m_source;
    std::shared_ptr<const ManagedObjectModel> m_destination;
    std::vector<EntityMapping> m_entities;
};

/// Brings store files of older model versions to the current one. A file needs a mapping
/// registered from exactly its version to the current one: no chaining, no inferred mapping.
class TARNWICK_PLATFORM_EXPORT StoreMigrator {
public:
    using Progress = std::function<void(double fraction)>;

    explicit StoreMigrator(std::shared_ptr<const ManagedObjectModel> current);

    void addMapping(MappingModel mapping);
    /// The file's model is not the current one; false when the file cannot be read.
    bool needsMigration(const QString &path) const;
    /// Writes the migrated store to `destinationPath` (replacing what is there) and leaves the
    /// source byte for byte as it was. Progress runs from 0 to 1. On failure nothing is written.
    Expected<void, StoreError> migrate(const QString &sourcePath, const QString &destinationPath,
                                       const Progress &progress = {}) const;

private:
    const MappingModel *mappingFor(const PersistentStore::Metadata &metadata) const;

    std::shared_ptr<const ManagedObjectModel> m_current;
    std::vector<MappingModel> m_mappings;
};

} // namespace tarnwick::platform
