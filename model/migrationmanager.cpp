#include "migrationmanager.h"

#include "documentmappings.h"
#include "documentmodel.h"
#include "olddocumentmodels.h"
#include "supportfolder.h"

#include <platform/store/persistentstore.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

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

QString recordSuffix()
{
    return u".record"_s;
}

QString recordPath(const QString &backup)
{
    return backup + recordSuffix();
}

// Hidden, beside the document: the same file system, so that the last rename is atomic.
QString workPrefix(const QString &document)
{
    return u'.' + QFileInfo(document).fileName() + u".converting-"_s;
}

QString workPath(const QString &document)
{
    const QFileInfo info(document);
    return info.dir().filePath(workPrefix(document) + newName());
}

void removeWorkFiles(const QString &document)
{
    const QFileInfo info(document);
    const QDir dir = info.dir();
    for (const QString &entry :
         dir.entryList({workPrefix(document) + u'*'}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(entry));
}

bool syncFile(const QString &path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

// Makes a rename in the folder durable.
void syncFolder(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    (void)::fsync(descriptor);
    ::close(descriptor);
}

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
    // rename(2) replaces the target in one step: the document never goes missing.
    , m_move([](const QString &from, const QString &to) {
        return std::rename(QFile::encodeName(from).constData(),
                           QFile::encodeName(to).constData()) == 0;
    })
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
    if (!metadata || describes(*managedObjectModel(), *metadata))
        return false;
    // Only a version the program knows is converted: a store of another model (another
    // program's, or a newer version's) is refused by the open, which says what it is.
    return std::any_of(m_registry.models.cbegin(), m_registry.models.cend(),
                       [&](const auto &model) { return describes(*model, *metadata); });
}

platform::Expected<void, MigrationManager::Failure> MigrationManager::migrate()
{
    const std::optional<QString> folder = backupFolder();
    if (!folder)
        return Unexpected(Failure(Error::backupError));
    // Without a copy of the file as it was, a failed or interrupted conversion could not be
    // undone: nothing runs. The copy is complete before its record names it, so that a start
    // after a crash only ever finds whole backups.
    // A live write-ahead log belongs to the old file alone: left beside the converted one after
    // the rename, it would be read as that file's. Its content goes into the file first.
    if (auto settled = PersistentStore::settleJournal(m_url); !settled)
        return Unexpected(Failure(settled.error()));
    const QString backup = QDir(*folder).filePath(backupPrefix(m_url) + newName());
    const QString partial = backup + u".part"_s;
    if (!copyStore(m_url, partial)) {
        removeStoreFiles(partial);
        return Unexpected(Failure(Error::backupError));
    }
    makePrivate(partial);
    if (!syncFile(partial) || !moveStore(partial, backup) ||
        !writeRecord(backup, m_url, RecordState::converting)) {
        removeStoreFiles(partial);
        removeStoreFiles(backup);
        QFile::remove(recordPath(backup));
        return Unexpected(Failure(Error::backupError));
    }
    reached(Checkpoint::backupWritten);

    auto migrated = migrateStep();
    if (!migrated) {
        // The document was never touched: the backup is of no further use.
        removeStoreFiles(backup);
        QFile::remove(recordPath(backup));
        return migrated;
    }
    // Kept until the converted document has opened once: a conversion that reads back wrong
    // can still be undone by hand.
    (void)writeRecord(backup, m_url, RecordState::converted);
    reached(Checkpoint::recordUpdated);
    keepOnlyLatestBackup(*folder, backup);
    return {};
}

platform::Expected<void, MigrationManager::Failure> MigrationManager::migrateStep()
{
    // Every step writes a new file beside the document; only the last one takes the document's
    // place, in one rename, so that the path holds the old or the new version and nothing else.
    QString current = m_url;
    const auto discard = [&](const QString &path) {
        if (path != m_url)
            removeStoreFiles(path);
    };
    for (;;) {
        const auto metadata = PersistentStore::readMetadata(current);
        if (!metadata) {
            discard(current);
            return Unexpected(Failure(metadata.error()));
        }
        if (describes(*managedObjectModel(), *metadata))
            break;
        std::shared_ptr<const platform::ManagedObjectModel> source;
        for (const auto &model : std::as_const(m_registry.models)) {
            if (describes(*model, *metadata)) {
                source = model;
                break;
            }
        }
        const std::optional<Step> step = source ? nextStep(*source) : std::nullopt;
        if (!step) {
            discard(current);
            return Unexpected(Failure(Error::missingMappingModel));
        }
        const QString destination = workPath(m_url);
        platform::StoreMigrator migrator(step->destination);
        migrator.addMapping(*step->mapping);
        const auto progress = [this](double fraction) {
            if (m_progressHandler)
                m_progressHandler(float(fraction));
        };
        const auto migrated = migrator.migrate(current, destination, progress);
        discard(current);
        if (!migrated) {
            removeStoreFiles(destination);
            return Unexpected(Failure(migrated.error()));
        }
        current = destination;
        reached(Checkpoint::stepConverted);
    }
    if (current == m_url)
        return {};
    // The old version goes only for a converted file SQLite reads as sound.
    if (!PersistentStore::isIntact(current)) {
        removeStoreFiles(current);
        return Unexpected(Failure(Error::backupError));
    }
    if (!replaceStore(m_url, current)) {
        removeStoreFiles(current);
        return Unexpected(Failure(Error::backupError));
    }
    return {};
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
    // On the disk before it takes the place: a rename that lands before the data would leave
    // a short file at the document's path after a power cut.
    if (!syncFile(migrated))
        return false;
    reached(Checkpoint::convertedFlushed);
    if (!m_move(migrated, url))
        return false;
    syncFolder(url);
    reached(Checkpoint::renamed);
    // Journals left by the replaced file would be taken for the new one's.
    for (const QString &companion : PersistentStore::files(url).mid(1))
        QFile::remove(companion);
    hideExtension(url);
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

void MigrationManager::setCheckpointHandler(std::function<void(Checkpoint)> handler)
{
    m_checkpointHandler = std::move(handler);
}

void MigrationManager::reached(Checkpoint checkpoint) const
{
    if (m_checkpointHandler)
        m_checkpointHandler(checkpoint);
}

std::optional<QString> MigrationManager::backupFolder()
{
    // In the program's own folder, where earlier versions' backups are brought at the start.
    const std::optional<QString> data = applicationSupportFolderURL();
    if (!data)
        return std::nullopt;
    const QString folder = QDir(*data).filePath(u"conversion-backups"_s);
    if (!QDir().mkpath(folder))
        return std::nullopt;
    // The backups hold payment data.
    if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner))
        return std::nullopt;
    return folder;
}

QList<MigrationManager::Recovery> MigrationManager::recoverInterrupted()
{
    QList<Recovery> recoveries;
    const std::optional<QString> folder = backupFolder();
    if (!folder)
        return recoveries;
    const QDir dir(*folder);
    // Backups that never got their record, and copies half made, are of no use.
    for (const QString &entry : dir.entryList({u"*.part*"_s}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(entry));
    for (const QString &entry : dir.entryList({u"*"_s + recordSuffix()}, QDir::Files)) {
        const QString record = dir.filePath(entry);
        const QString backup = record.chopped(recordSuffix().size());
        const std::optional<Record> read = readRecord(record);
        if (!read || !QFileInfo::exists(backup)) {
            QFile::remove(record);
            removeStoreFiles(backup);
            continue;
        }
        // A folder that is not there (a drive not mounted, say) is left for a later start.
        if (!QFileInfo(read->document).absoluteDir().exists())
            continue;
        removeWorkFiles(read->document);
        const auto backupMetadata = PersistentStore::readMetadata(backup);
        const auto documentMetadata = PersistentStore::readMetadata(read->document);
        // Once converted, a document that is gone was moved or deleted by its user: its old
        // version must not come back in its place. The backup stays.
        if (read->state == RecordState::converted && !QFileInfo::exists(read->document))
            continue;
        if (!documentMetadata) {
            const Recovery recovery = restore(read->document, backup);
            recoveries.append(recovery);
            // A backup that could not be put back is all there is: it stays, and is named.
            if (recovery.restored) {
                QFile::remove(record);
                removeStoreFiles(backup);
            }
            continue;
        }
        if (read->state == RecordState::converting && backupMetadata &&
            *backupMetadata == *documentMetadata) {
            // Interrupted before the converted file took the place: the document is as it was.
            QFile::remove(record);
            removeStoreFiles(backup);
            continue;
        }
        if (read->state == RecordState::converting) {
            // Interrupted after the rename: the document is converted, and the backup stays
            // until it has opened once.
            (void)writeRecord(backup, read->document, RecordState::converted);
        }
    }
    return recoveries;
}

void MigrationManager::documentOpened(const QString &url)
{
    const std::optional<QString> folder = backupFolder();
    if (!folder)
        return;
    const QDir dir(*folder);
    for (const QString &entry : dir.entryList({backupPrefix(url) + u'*'}, QDir::Files)) {
        if (entry.endsWith(recordSuffix()))
            continue;
        // Only after a finished conversion: during one the backup is all there is.
        const std::optional<Record> record = readRecord(dir.filePath(entry) + recordSuffix());
        if (record && record->state == RecordState::converted) {
            QFile::remove(dir.filePath(entry) + recordSuffix());
            removeStoreFiles(dir.filePath(entry));
        }
    }
}

MigrationManager::Recovery MigrationManager::restore(const QString &document, const QString &backup)
{
    Recovery recovery{document, backup, {}, false};
    if (QFileInfo::exists(document)) {
        // Whatever is there cannot be read as a document, but it is the user's: it is kept.
        const QFileInfo info(document);
        const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
        QString aside;
        for (int n = 1; aside.isEmpty() || QFileInfo::exists(aside); ++n)
            aside = info.dir().filePath(info.completeBaseName() + u"-unreadable"_s +
                                        (n > 1 ? u'-' + QString::number(n) : QString()) + suffix);
        if (!QFile::rename(document, aside))
            return recovery;
        recovery.setAside = aside;
    }
    const QString work = workPath(document);
    if (!PersistentStore::copyFiles(backup, work) || !syncFile(work) ||
        !PersistentStore::replaceFile(work, document)) {
        removeStoreFiles(work);
        return recovery;
    }
    syncFolder(document);
    recovery.restored = true;
    return recovery;
}

bool MigrationManager::writeRecord(const QString &backup, const QString &document,
                                   RecordState state)
{
    QSaveFile file(recordPath(backup));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QJsonObject record{
        {u"document"_s, QFileInfo(document).absoluteFilePath()},
        {u"state"_s, state == RecordState::converted ? u"converted"_s : u"converting"_s}};
    file.write(QJsonDocument(record).toJson(QJsonDocument::Compact));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.commit();
}

std::optional<MigrationManager::Record> MigrationManager::readRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject record = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    const QString document = record.value(u"document"_s).toString();
    const QString state = record.value(u"state"_s).toString();
    if (document.isEmpty() || (state != u"converting"_s && state != u"converted"_s))
        return std::nullopt;
    return Record{document,
                  state == u"converted"_s ? RecordState::converted : RecordState::converting};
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
