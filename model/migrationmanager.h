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
/// one shipped mapping at a time. The steps write files beside the document, and only the last
/// takes its place, in one rename: whatever stops the conversion, the document's path holds the
/// old version or the new one. A backup of the old version, with a record naming the document,
/// stays in a folder of the user's until the converted document has opened once, so that a
/// start after an interrupted conversion can put it back. One manager per file to open; it
/// touches only the file and its backups, so it may run on any thread.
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

    /// Copies and moves of store files; tests make them fail. A move replaces its target.
    using FileOperation = std::function<bool(const QString &from, const QString &to)>;

    /// Where a conversion has come; tests stop the process at each.
    enum class Checkpoint {
        backupWritten,
        stepConverted,
        convertedFlushed,
        renamed,
        recordUpdated
    };

    /// What a start did about a conversion that was interrupted.
    struct Recovery {
        QString document;
        QString backup;
        /// Where the unreadable file found at the document's path was put, if there was one.
        QString setAside;
        bool restored = false;
    };

    explicit MigrationManager(QString url, Registry registry = Registry::shipped());

    QString url() const { return m_url; }
    void setProgressHandler(std::function<void(float)> handler);
    const std::shared_ptr<const platform::ManagedObjectModel> &managedObjectModel();

    /// False for a current store and for a file that cannot be read as a store.
    bool needsMigration();
    /// Migrates step by step; on failure the file is what it was before the first step.
    platform::Expected<void, Failure> migrate();
    /// Every step, without a backup; the document is replaced only once all have succeeded.
    platform::Expected<void, Failure> migrateStep();
    std::optional<Step> nextStep(const platform::ManagedObjectModel &source) const;
    /// Flushes the migrated file `migrated` to the disk and renames it over the store at `url`.
    bool replaceStore(const QString &url, const QString &migrated);

    void setFileOperations(FileOperation copy, FileOperation move);
    void setCheckpointHandler(std::function<void(Checkpoint)> handler);

    /// The user's folder of conversion backups (mode 0700), made when missing.
    static std::optional<QString> backupFolder();
    /// Run at start: puts back the backup of each conversion that was interrupted and left
    /// nothing readable at the document's path, clears what such conversions left behind, and
    /// says which documents were put back.
    static QList<Recovery> recoverInterrupted();
    /// The document at `url` opened: the backup of its finished conversion goes.
    static void documentOpened(const QString &url);

    static QString errorDomain();
    /// The domain of store errors turned into error values; their SQLite code is under
    /// `sqliteCodeKey()`.
    static QString storeErrorDomain();
    static QString sqliteCodeKey();
    static platform::Error toError(const Failure &failure);

private:
    enum class RecordState { converting, converted };
    struct Record {
        QString document;
        RecordState state;
    };

    bool copyStore(const QString &from, const QString &to) const;
    bool moveStore(const QString &from, const QString &to) const;
    void keepOnlyLatestBackup(const QString &folder, const QString &backup) const;
    void reached(Checkpoint checkpoint) const;
    static bool writeRecord(const QString &backup, const QString &document, RecordState state);
    static std::optional<Record> readRecord(const QString &path);
    static Recovery restore(const QString &document, const QString &backup);

    QString m_url;
    Registry m_registry;
    std::function<void(float)> m_progressHandler;
    std::shared_ptr<const platform::ManagedObjectModel> m_model;
    FileOperation m_copy;
    FileOperation m_move;
    std::function<void(Checkpoint)> m_checkpointHandler;
};

} // namespace tarnwick
