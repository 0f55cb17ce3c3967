#pragma once

#include <platform/expected.h>
#include <platform/result.h>
#include <platform/store/storeerror.h>
#include <platform/store/storemigration.h>
#include <platform/store/storemodel.h>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tarnwick {

/// Brings a document file of an earlier model version up to the current one before it opens,
/// one shipped mapping at a time, and puts the file back as it was when a step fails. One
/// manager per file to open; it touches only the file, so it may run on any thread.
class MigrationManager {
public:
    enum class Error { missingMappingModel = 0, backupError = 1 };
    /// The manager's own errors, or those of the store and the file system unchanged.
    using Failure = std::variant<Error, platform::StoreError>;

    /// The model versions and mappings the program ships.
    struct Registry {
        std::shared_ptr<const platform::ManagedObjectModel> current;
        /// Every model version, in the order the next step is looked for.
        QList<std::shared_ptr<const platform::ManagedObjectModel>> models;
        std::vector<platform::MappingModel> mappings;

        /// "Document" 1, 3 and 4 with the mappings 1 to 3 and 3 to 4.
        static Registry shipped();
    };

    /// What a step migrates to.
    struct Step {
        std::shared_ptr<const platform::ManagedObjectModel> destination;
        const platform::MappingModel *mapping = nullptr;
        QString name;
    };

    /// Copies and moves of store files; tests make them fail.
    using FileOperation = std::function<bool(const QString &from, const QString &to)>;

    explicit MigrationManager(QString url, Registry registry = Registry::shipped());

    QString url() const { return m_url; }
    void setProgressHandler(std::function<void(float)> handler);
    const std::shared_ptr<const platform::ManagedObjectModel> &managedObjectModel();

    /// False for a current store and for a file that cannot be read as a store.
    bool needsMigration();
    /// Migrates step by step; on failure the file is what it was before the first step.
    platform::Expected<void, Failure> migrate();
    /// One step, then the rest.
    platform::Expected<void, Failure> migrateStep();
    std::optional<Step> nextStep(const platform::ManagedObjectModel &source) const;
    /// Moves the migrated file `migrated` into the place of the store at `url`.
    bool replaceStore(const QString &url, const QString &migrated);

    void setFileOperations(FileOperation copy, FileOperation move);

    static QString errorDomain();
    /// The domain of store errors turned into error values; their SQLite code is under
    /// `sqliteCodeKey()`.
    static QString storeErrorDomain();
    static QString sqliteCodeKey();
    static platform::Error toError(const Failure &failure);

private:
    bool copyStore(const QString &from, const QString &to) const;
    bool moveStore(const QString &from, const QString &to) const;
    void keepOnlyLatestBackup(const QString &folder, const QString &backup) const;

    QString m_url;
    Registry m_registry;
    std::function<void(float)> m_progressHandler;
    std::shared_ptr<const platform::ManagedObjectModel> m_model;
    FileOperation m_copy;
    FileOperation m_move;
};

} // namespace tarnwick
