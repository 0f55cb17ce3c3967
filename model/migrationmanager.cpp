#include "migrationmanager.h"

#include "documentmappings.h"
#include "documentmodel.h"
#include "olddocumentmodels.h"

#include <platform/standardfolders.h>
#include <platform/store/persistentstore.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace tarnwick {

using platform::PersistentStore;
using platform::StoreError;
using platform::Unexpected;

namespace {

bool describes(const platform::ManagedObjectModel &model, const PersistentStore::Metadata &metadata)
{
    return model.name() == metadata.modelName && model.versionHash() == metadata.versionHash;
}

bool sameModel(const platform::ManagedObjectModel &left, const platform::ManagedObjectModel &right)
{
    return left.name() == right.name() && left.versionHash() == right.versionHash();
}

QString newName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Backups of one document share this start, so that only its latest one is kept.
QString backupPrefix(const QString &url)
{
    const QByteArray path = QFileInfo(url).absoluteFilePath().toUtf8();
    return u"backup-"_s +
           QString::fromLatin1(
               QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(16)) +
           u'-';
}

void removeStoreFiles(const QString &path)
{
    (void)PersistentStore::removeFiles(path);
}

// Payment data: only the user may read the copies, even inside the private folder.
void makePrivate(const QString &path)
{
    for (const QString &file : PersistentStore::files(path)) {
        if (QFileInfo::exists(file))
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// Finder's "extension hidden" attribute has no counterpart here; the step stays in its place.
void hideExtension(const QString &)
{}

} // namespace

MigrationManager::Registry MigrationManager::Registry::shipped()
{
    Registry registry;
    registry.current = documentModel();
    registry.models = {documentModelVersion1(), documentModelVersion3(), documentModel()};
    registry.mappings.push_back(documentMapping1to3());
    registry.mappings.push_back(documentMapping3to4());
    return registry;
}

MigrationManager::MigrationManager(QString url, Registry registry)
    : m_url(std::move(url))
    , m_registry(std::move(registry))
    , m_copy([](const QString &from, const QString &to) { return QFile::copy(from, to); })
    , m_move([](const QString &from, const QString &to) { return QFile::rename(from, to); })
{}

void MigrationManager::setProgressHandler(std::function<void(float)> handler)
{
    m_progressHandler = std::move(handler);
}

void MigrationManager::setFileOperations(FileOperation copy, FileOperation move)
{
    m_copy = std::move(copy);
    m_move = std::move(move);
}

const std::shared_ptr<const platform::ManagedObjectModel> &MigrationManager::managedObjectModel()
{
    if (!m_model) {
        m_model = m_registry.current;
        if (!m_model)
            qFatal("Neither momd nor mom models are not found in the bundle");
    }
    return m_model;
}

bool MigrationManager::needsMigration()
{
    const auto metadata = PersistentStore::readMetadata(m_url);
    if (!metadata)
        return false;
    return !describes(*managedObjectModel(), *metadata);
}

platform::Expected<void, MigrationManager::Failure> MigrationManager::migrate()
{
    const auto folder = platform::StandardFolders::temporary();
    if (!folder)
        return Unexpected(Failure(Error::backupError));
    // Without a copy of the file as it was, a failing step could not be undone: nothing runs.
    const QString backup = QDir(*folder).filePath(backupPrefix(m_url) + newName());
    if (!copyStore(m_url, backup)) {
        removeStoreFiles(backup);
        return Unexpected(Failure(Error::backupError));
    }
    makePrivate(backup);

    auto migrated = migrateStep();
    if (!migrated) {
        removeStoreFiles(m_url);
        (void)moveStore(backup, m_url);
        return migrated;
    }
    keepOnlyLatestBackup(*folder, backup);
    return {};
}

platform::Expected<void, MigrationManager::Failure> MigrationManager::migrateStep()
{
    const auto metadata = PersistentStore::readMetadata(m_url);
    if (!metadata)
        return Unexpected(Failure(metadata.error()));
    if (describes(*managedObjectModel(), *metadata))
        return {};

    std::shared_ptr<const platform::ManagedObjectModel> source;
    for (const auto &model : std::as_const(m_registry.models)) {
        if (describes(*model, *metadata)) {
            source = model;
            break;
        }
    }
    if (!source)
        return Unexpected(Failure(Error::missingMappingModel));
    const std::optional<Step> step = nextStep(*source);
    if (!step)
        return Unexpected(Failure(Error::missingMappingModel));

    const auto folder = platform::StandardFolders::temporary();
    if (!folder)
        return Unexpected(Failure(StoreError{StoreError::Code::FileOperationFailed, 0,
                                             u"No private temporary folder"_s}));
    const QString destination = QDir(*folder).filePath(newName());

    platform::StoreMigrator migrator(step->destination);
    migrator.addMapping(*step->mapping);
    const auto progress = [this](double fraction) {
        if (m_progressHandler)
            m_progressHandler(float(fraction));
    };
    if (auto migrated = migrator.migrate(m_url, destination, progress); !migrated) {
        removeStoreFiles(destination);
        return Unexpected(Failure(migrated.error()));
    }
    if (!replaceStore(m_url, destination)) {
        removeStoreFiles(destination);
        return Unexpected(Failure(Error::backupError));
    }
    return migrateStep();
}

std::optional<MigrationManager::Step>
MigrationManager::nextStep(const platform::ManagedObjectModel &source) const
{
    for (const auto &model : std::as_const(m_registry.models)) {
        for (const platform::MappingModel &mapping : m_registry.mappings) {
            if (sameModel(*mapping.source(), source) && sameModel(*mapping.destination(), *model))
                return Step{model, &mapping, model->name() + u' ' + model->versionIdentifier()};
        }
    }
    return std::nullopt;
}

bool MigrationManager::replaceStore(const QString &url, const QString &migrated)
{
    const auto folder = platform::StandardFolders::temporary();
    if (!folder)
        return false;
    const QString old = QDir(*folder).filePath(u"replaced-"_s + newName());
    if (!moveStore(url, old))
        return false;
    if (!moveStore(migrated, url)) {
        (void)moveStore(old, url);
        return false;
    }
    hideExtension(url);
    // The backup of the whole migration holds the file as it was; the versions in between
    // are of no further use and hold payment data.
    removeStoreFiles(old);
    return true;
}

bool MigrationManager::copyStore(const QString &from, const QString &to) const
{
    if (!QFileInfo::exists(from) || !PersistentStore::removeFiles(to))
        return false;
    const QStringList sources = PersistentStore::files(from);
    const QStringList targets = PersistentStore::files(to);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (QFileInfo::exists(sources.at(i)) && !m_copy(sources.at(i), targets.at(i)))
            return false;
    }
    return true;
}

bool MigrationManager::moveStore(const QString &from, const QString &to) const
{
    // Journal files left at the target would be read as belonging to the file moved there.
    if (!QFileInfo::exists(from) || !PersistentStore::removeFiles(to))
        return false;
    const QStringList sources = PersistentStore::files(from);
    const QStringList targets = PersistentStore::files(to);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (QFileInfo::exists(sources.at(i)) && !m_move(sources.at(i), targets.at(i)))
            return false;
    }
    return true;
}

void MigrationManager::keepOnlyLatestBackup(const QString &folder, const QString &backup) const
{
    const QString prefix = backupPrefix(m_url);
    const QString kept = QFileInfo(backup).fileName();
    const QStringList entries =
        QDir(folder).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (!entry.startsWith(kept))
            QFile::remove(QDir(folder).filePath(entry));
    }
}

QString MigrationManager::errorDomain()
{
    return u"MigrationManager.Error"_s;
}

QString MigrationManager::storeErrorDomain()
{
    return u"StoreError"_s;
}

QString MigrationManager::sqliteCodeKey()
{
    return u"sqliteCode"_s;
}

platform::Error MigrationManager::toError(const Failure &failure)
{
    if (const Error *own = std::get_if<Error>(&failure))
        return {errorDomain(), static_cast<int>(*own), {}};
    const StoreError &store = std::get<StoreError>(failure);
    QVariantMap info = {{u"detail"_s, store.detail}};
    if (store.sqliteCode != 0)
        info.insert(sqliteCodeKey(), store.sqliteCode);
    return {storeErrorDomain(), static_cast<int>(store.code), info};
}

} // namespace tarnwick
