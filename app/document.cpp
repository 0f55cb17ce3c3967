#include "document.h"

#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/managedobjectcontextobserver.h>
#include <model/migrationmanager.h>
#include <platform/store/documentlock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/store/storerepair.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>
#include <ui/documentwindow.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QSaveFile>
#include <QFile>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include <sys/statvfs.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

using platform::Unexpected;

namespace {

constexpr int corruptDatabaseCode = 11;
/// SQLite's code for a statement stopped by another thread.
constexpr int interruptedCode = 9;
// SQLite's SQLITE_CANTOPEN, which the store gives a file it refuses to open at all.
constexpr int cannotOpenCode = 14;
// SQLite's SQLITE_NOTADB: the file does not begin as a database does.
constexpr int notADatabaseCode = 26;

// How often a document open read-only asks whether the program that holds it has let it go. The
// lock tells no one when it goes; a question is a few system calls, and the window's reason is
// true again within moments of the other program's end.
constexpr std::chrono::seconds holderQuestionInterval{2};
// A write that found no room is tried again as soon as there is more room than then (less
// cannot take it), and otherwise only now and then, for a quota raised, which gives the disk no
// more room: a try of many changes stamps and writes them all until the disk is full again,
// which the window waits for.
constexpr std::chrono::minutes noRoomRetryInterval{5};

// The room left for this user on the disk that holds the file: bytes, and files (a save makes
// its journal as a new one).
struct Room {
    qint64 bytes = 0;
    qint64 files = 0;
};
Room roomBeside(const QString &path)
{
    struct statvfs room {};
    if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &room) != 0)
        return {};
    return {qint64(room.f_bavail) * qint64(room.f_frsize), qint64(room.f_favail)};
}

// Whether the file system that holds the file is mounted read-only, which no mode changes.
bool isOnReadOnlyFileSystem(const QString &path)
{
    return QStorageInfo(QFileInfo(path).absolutePath()).isReadOnly();
}

AlertDescription informational(const QString &title, const QString &text,
                               const QStringList &buttonKeys)
{
    QStringList buttons;
    for (const QString &key : buttonKeys)
        buttons.append(LocalizedStrings::lookup(key));
    return {LocalizedStrings::lookup(title), LocalizedStrings::lookup(text),
            AlertDescription::Style::informational, buttons};
}

// Finder's "extension hidden" attribute has no counterpart here; the step stays in its place.
void hideExtension(const QString &)
{}

// What a write that was not tried gives its caller: the file or its folder may not be written.
platform::Error notWritableError(const QString &path)
{
    return {u"NSCocoaErrorDomain"_s, 513, {{u"description"_s, QDir::toNativeSeparators(path)}}};
}

QString newDocumentItem()
{
    return LocalizedStrings::lookup(u"general.menu.file"_s) + u" ▸ "_s +
           LocalizedStrings::lookup(u"general.menu.file.newDB"_s);
}

QString describeRepairFailure(platform::StoreRepair::Error error)
{
    switch (error) {
    case platform::StoreRepair::Error::storeMissing:
        return LocalizedStrings::lookup(u"document.repair_failed.file_missing"_s);
    case platform::StoreRepair::Error::nothingRecovered:
        return LocalizedStrings::lookup(u"document.repair_failed.nothing_read"_s);
    case platform::StoreRepair::Error::fileOperationFailed:
        return LocalizedStrings::lookup(u"document.repair_failed.folder_not_writable"_s);
    case platform::StoreRepair::Error::notRegularFile:
        return LocalizedStrings::lookup(u"errors.repair.not_regular_file"_s);
    case platform::StoreRepair::Error::writeFailed:
        return LocalizedStrings::lookup(u"errors.repair.write_failed"_s);
    case platform::StoreRepair::Error::fileTooLarge:
        return LocalizedStrings::lookup(u"errors.repair.file_too_large"_s);
    case platform::StoreRepair::Error::notEnoughSpace:
        return LocalizedStrings::lookup(u"errors.repair.not_enough_space"_s);
    case platform::StoreRepair::Error::heldElsewhere:
        return LocalizedStrings::lookup(u"errors.repair.held_elsewhere"_s);
    }
    return {};
}

void startRepair(const DocumentServices &services, const QString &path)
{
    const QFileInfo file(path);
    services.repair(file.absolutePath(), file.fileName(), Document::corruptName(file.fileName()),
                    [runAlert = services.runAlert,
                     name = file.fileName()](const DocumentServices::RepairResult &repaired) {
                        if (!runAlert)
                            return;
                        if (!repaired)
                            runAlert(Document::repairFailedAlert(name, repaired.error()));
                        else if (!repaired->isComplete())
                            runAlert(Document::repairIncompleteAlert(name, *repaired));
                    });
    services.runAlert(informational(u"errors.sqlite.title"_s, u"errors.sqlite.description"_s,
                                    {u"general.button.ok"_s}));
    hideExtension(path);
}

void offerReport(const DocumentServices &services, const QString &path)
{
    const int answer = services.runAlert(
        informational(u"errors.report_written.title"_s, u"errors.report_written.description"_s,
                      {u"general.button.show_file"_s, u"general.button.ok"_s}));
    if (answer == 0)
        services.revealFile(path);
}

// Runs after the failing write has returned, even when the document is gone by then.
void queue(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

bool isCorruptDatabase(const platform::Error &error)
{
    const QVariant code = error.info.value(MigrationManager::sqliteCodeKey());
    switch (code.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return code.toLongLong() == corruptDatabaseCode;
    default:
        return false;
    }
}

// Only a mapping straight to the current model is used: longer ways are walked by the
// migration before the document opens. No mapping is ever inferred.
platform::Result<void> migrateToCurrentModel(const QString &path)
{
    MigrationManager::Registry registry = MigrationManager::Registry::shipped();
    std::erase_if(registry.mappings, [&](const platform::MappingModel &mapping) {
        return mapping.destination()->versionHash() != registry.current->versionHash();
    });
    // A store of a model the program does not know is not migrated: opening it reports the
    // store's own error.
    const auto metadata = platform::PersistentStore::readMetadata(path);
    const bool known =
        metadata &&
        std::any_of(registry.models.cbegin(), registry.models.cend(), [&](const auto &model) {
            return model->name() == metadata->modelName &&
                   model->versionHash() == metadata->versionHash;
        });
    MigrationManager migration(path, std::move(registry));
    if (!known || !migration.needsMigration())
        return {};
    auto migrated = migration.migrate();
    if (migrated)
        return {};
    const auto *own = std::get_if<MigrationManager::Error>(&migrated.error());
    if (own && *own == MigrationManager::Error::missingMappingModel)
        return Unexpected(Document::incompatibleStoreError());
    return Unexpected(MigrationManager::toError(migrated.error()));
}

// A store of the document's model with a later version than the program's: made by a newer
// Tarnwick. Nothing else may be called so, another program's database least of all.
bool isNewerDocument(const QString &path)
{
    const auto metadata = platform::PersistentStore::readMetadata(path);
    const std::shared_ptr<const platform::ManagedObjectModel> current = documentModel();
    if (!metadata || metadata->modelName != current->name())
        return false;
    bool known = false;
    bool own = false;
    const int version = metadata->versionIdentifier.toInt(&known);
    const int currentVersion = current->versionIdentifier().toInt(&own);
    return known && own && version > currentVersion;
}

QString foreignSchemaKind(const QString &detail)
{
    if (detail.startsWith(u"trigger "_s))
        return LocalizedStrings::lookup(u"errors.document.foreign_schema.trigger"_s);
    if (detail.startsWith(u"view "_s))
        return LocalizedStrings::lookup(u"errors.document.foreign_schema.view"_s);
    return LocalizedStrings::lookup(u"errors.document.foreign_schema.other"_s);
}

} // namespace

// A file that fails the store's checks of what it holds gets a text that says why; the names
// the file itself gives are left out of it. Every other failure still names the file, and none
// shows a code in place of words.
platform::Error Document::openError(const QString &path, const platform::StoreError &failure)
{
    platform::Error error = MigrationManager::toError(failure);
    const QString name = QFileInfo(path).fileName();
    const auto say = [&error](const QString &title, const QString &reason) {
        error.info.insert(u"description"_s, title);
        error.info.insert(Document::recoverySuggestionKey(), reason);
    };
    if (failure.code == platform::StoreError::Code::ForeignSchema) {
        say(LocalizedStrings::lookup(u"errors.document.foreign_schema.title"_s),
            LocalizedStrings::format(
                u"errors.document.foreign_schema"_s,
                {name, foreignSchemaKind(failure.detail), Document::corruptName(name)}));
    } else if (failure.code == platform::StoreError::Code::OpenFailed &&
               failure.sqliteCode == corruptDatabaseCode) {
        // A journal that claims more than it holds was never played back: the document is
        // repaired as it lies, and the user learns which file was the cause.
        if (const QString journal = platform::PersistentStore::overclaimingCompanion(path);
            !journal.isEmpty())
            say(LocalizedStrings::lookup(u"errors.document.damaged.title"_s),
                LocalizedStrings::format(
                    u"errors.document.damaged_journal"_s,
                    {name, QFileInfo(journal).fileName(), Document::corruptName(name)}));
        else
            say(LocalizedStrings::lookup(u"errors.document.damaged.title"_s),
                LocalizedStrings::format(u"errors.document.damaged"_s,
                                         {name, Document::corruptName(name)}));
    } else if (QFileInfo(path).isDir()) {
        say(LocalizedStrings::formatValue(u"errors.document.folder.title"_s, name),
            LocalizedStrings::lookup(u"errors.document.folder"_s));
    } else if (!QFileInfo::exists(path)) {
        say(LocalizedStrings::formatValue(u"errors.document.open_failed.title"_s, name),
            LocalizedStrings::format(u"command_line.no_document"_s, {name, newDocumentItem()}));
    } else if (const QString shared = platform::PersistentStore::sharedCompanion(path);
               failure.code == platform::StoreError::Code::OpenFailed &&
               failure.sqliteCode == cannotOpenCode && !shared.isEmpty()) {
        say(LocalizedStrings::formatValue(u"errors.document.open_failed.title"_s, name),
            LocalizedStrings::format(u"errors.document.shared_companion"_s,
                                     {QFileInfo(shared).fileName(), QFileInfo(shared).fileName()}));
    } else if (failure.code == platform::StoreError::Code::OpenFailed &&
               failure.sqliteCode == cannotOpenCode &&
               !platform::PersistentStore::hasOnlyRegularFiles(path)) {
        // A pipe or a device where SQLite would read: the open is refused before it waits.
        say(LocalizedStrings::formatValue(u"errors.document.open_failed.title"_s, name),
            LocalizedStrings::lookup(u"errors.repair.not_regular_file"_s));
    } else if (failure.code == platform::StoreError::Code::TextTooLong) {
        error.info.insert(u"description"_s, LocalizedStrings::format(
                                                u"errors.document.text_too_long"_s,
                                                {name, QLocale().toString(documentFieldLength)}));
    } else if (failure.code == platform::StoreError::Code::OpenFailed &&
               failure.sqliteCode == notADatabaseCode) {
        say(LocalizedStrings::formatValue(u"errors.document.not_a_document.title"_s, name),
            QFileInfo(path).size() == 0
                ? LocalizedStrings::formatValue(u"errors.document.empty"_s, newDocumentItem())
                : LocalizedStrings::lookup(u"errors.document.not_a_document"_s));
    } else if (failure.code == platform::StoreError::Code::IncompatibleModel) {
        if (isNewerDocument(path))
            say(LocalizedStrings::formatValue(u"errors.document.newer_version.title"_s, name),
                LocalizedStrings::lookup(u"errors.incompatible_db"_s));
        else
            say(LocalizedStrings::formatValue(u"errors.document.not_a_document.title"_s, name),
                LocalizedStrings::lookup(u"errors.document.other_database"_s));
    }
    if (!error.info.contains(u"description"_s))
        error.info.insert(u"description"_s, LocalizedStrings::formatValue(
                                                u"errors.document.open_failed.title"_s, name));
    return error;
}

namespace {

// A document is made with File ▸ New Document…, never in an empty file a path names, through a
// link or not, nor where a path names no file: a document opened last and moved away since, a
// recent one deleted, or the end of a link that may lead anywhere outside the document's folder.
std::optional<platform::StoreError> noDocumentAt(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return platform::StoreError{platform::StoreError::Code::OpenFailed, cannotOpenCode, path};
    if (file.isFile() && file.size() == 0)
        return platform::StoreError{platform::StoreError::Code::OpenFailed, notADatabaseCode, path};
    return std::nullopt;
}

platform::Result<std::shared_ptr<platform::PersistentStore>> openCheckedStore(
    const QString &path, platform::StoreOpenInterruption *interruption,
    platform::PersistentStore::Access access = platform::PersistentStore::Access::ReadWrite)
{
    auto store = platform::PersistentStore::open(
        path, documentModel(), platform::PersistentStore::Kind::Document, interruption, access);
    if (!store)
        return Unexpected(Document::openError(path, store.error()));
    return std::move(*store);
}

} // namespace

bool Document::isForeignSchemaError(const platform::Error &error)
{
    return error.domain == MigrationManager::storeErrorDomain() &&
           error.code == static_cast<int>(platform::StoreError::Code::ForeignSchema);
}

AlertDescription Document::repairIncompleteAlert(const QString &name,
                                                 const platform::StoreRepair::Outcome &outcome)
{
    return {
        LocalizedStrings::lookup(u"errors.repair.incomplete.title"_s),
        LocalizedStrings::format(u"errors.repair.incomplete"_s,
                                 {name, QLocale().toString(outcome.copiedRows), corruptName(name)}),
        AlertDescription::Style::informational,
        {LocalizedStrings::lookup(u"general.button.ok"_s)}};
}

// A repair that fails renames nothing; the user learns why.
AlertDescription Document::repairFailedAlert(const QString &name,
                                             platform::StoreRepair::Error error)
{
    const QString text = LocalizedStrings::formatValue(u"document.repair_failed"_s, name) +
                         u"\n\n"_s + describeRepairFailure(error);
    return {LocalizedStrings::lookup(u"errors.sqlite.title"_s),
            text,
            AlertDescription::Style::informational,
            {LocalizedStrings::lookup(u"general.button.ok"_s)}};
}

bool Document::isRepairableError(const platform::Error &error)
{
    return isForeignSchemaError(error) ||
           (error.domain == MigrationManager::storeErrorDomain() && isCorruptDatabase(error));
}

bool Document::isLockedError(const platform::Error &error)
{
    return error.domain == MigrationManager::storeErrorDomain() &&
           error.code == static_cast<int>(platform::StoreError::Code::Locked);
}

bool Document::isInterruptedError(const platform::Error &error)
{
    return error.domain == MigrationManager::storeErrorDomain() &&
           error.info.value(MigrationManager::sqliteCodeKey()).toInt() == interruptedCode;
}

Document::Document(DocumentServices services, QObject *parent)
    : WindowDocument(parent)
    , m_services(std::make_shared<const DocumentServices>(std::move(services)))
    , m_undoManager(std::make_unique<platform::UndoManager>())
{}

Document::~Document()
{
    // Windows not closed yet (never shown, or closing later) go with their document.
    const auto windows = m_windowControllers;
    m_windowControllers.clear();
    for (const QPointer<DocumentWindowController> &window : windows)
        delete window.data();
    m_writingQuestions.reset();
    m_paymentsObserver.reset();
    // The observer hooks into the context, so it goes first.
    m_contextObserver.reset();
    m_context.reset();
    m_store.reset();
    m_holderQuestions.reset();
    m_holderProbe.reset();
}

std::shared_ptr<const platform::ManagedObjectModel> Document::managedObjectModel()
{
    return documentModel();
}

Document::StoreOptions Document::storeOptions(std::optional<StoreOptions> given)
{
    StoreOptions options = given.value_or(StoreOptions{});
    options.migratePersistentStoresAutomatically = true;
    options.inferMappingModelAutomatically = false;
    return options;
}

platform::Result<void> Document::configurePersistentStore(const QString &path,
                                                          std::optional<StoreOptions> options)
{
    if (storeOptions(options).migratePersistentStoresAutomatically) {
        if (auto migrated = migrateToCurrentModel(path); !migrated)
            return migrated;
    }
    auto store = openCheckedStore(path, nullptr);
    if (!store)
        return Unexpected(store.error());
    return adoptPersistentStore(std::move(*store));
}

platform::Result<std::shared_ptr<platform::PersistentStore>>
Document::openPersistentStore(const QString &path, platform::StoreOpenInterruption *interruption,
                              platform::PersistentStore::Access access)
{
    if (const std::optional<platform::StoreError> refused = noDocumentAt(path))
        return Unexpected(openError(path, *refused));
    // What the user may not write opens as a document held elsewhere does: its windows say why,
    // and nothing typed there waits for a save that would fail.
    if (platform::PersistentStore::writability(path) !=
        platform::PersistentStore::Writability::writable)
        access = platform::PersistentStore::Access::ReadOnly;
    if (access == platform::PersistentStore::Access::ReadWrite) {
        if (auto migrated = migrateToCurrentModel(path); !migrated)
            return Unexpected(migrated.error());
    }
    return openCheckedStore(path, interruption, access);
}

platform::Result<void>
Document::adoptPersistentStore(std::shared_ptr<platform::PersistentStore> store)
{
    auto context = platform::ObjectContext::create(store);
    if (!context)
        return Unexpected(MigrationManager::toError(context.error()));
    m_contextObserver.reset();
    m_store = std::move(store);
    m_context = std::move(*context);
    m_context->setUndoManager(m_undoManager.get());
    m_contextObserver = std::make_unique<ManagedObjectContextObserver>(m_context.get());
    m_closed = false;
    m_writeFailed = false;
    watchHolder();
    return {};
}

void Document::watchHolder()
{
    m_holderQuestions.reset();
    m_holderProbe.reset();
    m_writingQuestions.reset();
    setHeldElsewhere(true);
    m_writingPaused = false;
    m_unwritable = Unwritable::no;
    if (!m_store || !m_store->isReadOnly())
        return;
    // Opened read-only because the user may not write it: the document stays read-only while
    // it is open, and its windows say so once the user may write it.
    switch (platform::PersistentStore::writability(m_store->path())) {
    case platform::PersistentStore::Writability::writable:
        break;
    case platform::PersistentStore::Writability::fileNotWritable:
        watchPermission(Unwritable::file);
        return;
    case platform::PersistentStore::Writability::folderNotWritable:
        watchPermission(Unwritable::folder);
        return;
    }
    // Opened read-only because another program had it open for changes: once that program has
    // let it go, the windows say so and how to change the document. The document stays
    // read-only: what its windows show was read beside the other program's changes.
    m_holderProbe = std::make_unique<platform::DocumentLockProbe>(m_store->path());
    m_holderQuestions = std::make_unique<QTimer>();
    m_holderQuestions->setInterval(holderQuestionInterval);
    connect(m_holderQuestions.get(), &QTimer::timeout, this, [this] {
        if (const std::optional<bool> held = m_holderProbe->isHeldElsewhere())
            setHeldElsewhere(*held);
    });
    m_holderQuestions->start();
}

void Document::watchPermission(Unwritable why)
{
    m_unwritable = why;
    m_holderQuestions = std::make_unique<QTimer>();
    m_holderQuestions->setInterval(holderQuestionInterval);
    connect(m_holderQuestions.get(), &QTimer::timeout, this, [this, why] {
        setUnwritable(platform::PersistentStore::writability(m_store->path()) ==
                              platform::PersistentStore::Writability::writable
                          ? Unwritable::permitted
                          : why);
    });
    m_holderQuestions->start();
}

QString Document::filePath() const
{
    return m_store ? m_store->path() : QString();
}

QString Document::readOnlyReason() const
{
    switch (m_unwritable) {
    case Unwritable::no:
        break;
    case Unwritable::file:
        return LocalizedStrings::lookup(u"document.read_only.reason.file_not_writable"_s);
    case Unwritable::folder:
        return LocalizedStrings::lookup(u"document.read_only.reason.folder_not_writable"_s);
    case Unwritable::noLonger:
        return LocalizedStrings::lookup(u"document.read_only.reason.writable_again"_s);
    case Unwritable::noRoom:
        return LocalizedStrings::lookup(u"document.read_only.reason.no_room"_s);
    case Unwritable::readOnlyFileSystem:
        return LocalizedStrings::lookup(u"document.read_only.reason.read_only_file_system"_s);
    case Unwritable::permitted:
        return LocalizedStrings::lookup(u"document.read_only.reason.permitted"_s);
    }
    return WindowDocument::readOnlyReason();
}

bool Document::isWritingPaused() const
{
    return m_writingPaused;
}

void Document::setUnwritable(Unwritable why)
{
    if (std::exchange(m_unwritable, why) != why)
        Q_EMIT readOnlyReasonChanged();
}

bool Document::holdsUnwrittenChanges() const
{
    return m_writingPaused && m_context && m_context->hasChanges();
}

void Document::pauseWriting(Unwritable why)
{
    m_lastTry = std::chrono::steady_clock::now();
    if (why == Unwritable::noRoom) {
        const Room room = roomBeside(m_store->path());
        m_bytesAtFailure = room.bytes;
        m_filesAtFailure = room.files;
    }
    const bool told = m_writingPaused && m_unwritable == why;
    if (!std::exchange(m_writingPaused, true)) {
        // Read-only first: the windows look at the store as they take the reason.
        m_store->setWritingPaused(true);
        // The file may be writable again soon (its folder's mode set back, its disk mounted for
        // writing, room made on it): the changes are written then. The document stays read-only:
        // its windows turned so, and may have taken nothing in since.
        m_writingQuestions = std::make_unique<QTimer>();
        m_writingQuestions->setInterval(holderQuestionInterval);
        connect(m_writingQuestions.get(), &QTimer::timeout, this, [this] {
            if (mayWriteHeldChanges())
                saveChanges();
        });
        m_writingQuestions->start();
    }
    setUnwritable(why);
    if (told || !m_services->runAlert)
        return;
    const QString description =
        why == Unwritable::noRoom
            ? LocalizedStrings::lookup(u"errors.document_no_room.description"_s)
        : why == Unwritable::readOnlyFileSystem
            ? LocalizedStrings::lookup(u"errors.document_read_only_file_system.description"_s)
            : LocalizedStrings::lookup(u"errors.document_not_writable.description"_s);
    m_services->runAlert({LocalizedStrings::formatValue(u"errors.document_read_only.title"_s,
                                                        QFileInfo(m_store->path()).fileName()),
                          description,
                          AlertDescription::Style::warning,
                          {LocalizedStrings::lookup(u"general.button.ok"_s)}});
}

bool Document::mayWriteHeldChanges()
{
    if (!m_store)
        return false;
    if (m_unwritable != Unwritable::noRoom)
        return platform::PersistentStore::writability(
                   m_store->path(), platform::PersistentStore::Opened::forWriting) ==
               platform::PersistentStore::Writability::writable;
    const Room room = roomBeside(m_store->path());
    return room.bytes > m_bytesAtFailure || room.files > m_filesAtFailure ||
           std::chrono::steady_clock::now() - m_lastTry >= noRoomRetryInterval;
}

platform::Result<void> Document::write(const QString &path)
{
    if (!m_context)
        return Unexpected(toError(Error::contextNotExist));
    // A file or folder that can no longer be written is told before anything is written: the
    // changes stay in the windows, read-only, until it can be written again.
    if (!m_store->isReadOnly() || m_writingPaused) {
        const auto writability = platform::PersistentStore::writability(
            m_store->path(), platform::PersistentStore::Opened::forWriting);
        if (writability != platform::PersistentStore::Writability::writable) {
            pauseWriting(isOnReadOnlyFileSystem(m_store->path()) ? Unwritable::readOnlyFileSystem
                         : writability == platform::PersistentStore::Writability::folderNotWritable
                             ? Unwritable::folder
                             : Unwritable::file);
            return Unexpected(notWritableError(m_store->path()));
        }
    }
    const bool ownFile = QFileInfo(path).absoluteFilePath() == m_store->path();
    const bool forWriting = !m_store->isReadOnly() || m_writingPaused;
    platform::Expected<void, platform::StoreError> written = m_context->save();
    if (written && !ownFile)
        written = m_store->backup(path);
    if (!written) {
        const platform::Error error = MigrationManager::toError(written.error());
        // No room on the disk, or its file system mounted read-only, passes as an unwritable
        // folder does: the changes are kept until the file can take them, never thrown away
        // with the document.
        if (ownFile && forWriting &&
            (written.error().isOutOfRoom() || written.error().isReadOnlyFileSystem())) {
            pauseWriting(written.error().isOutOfRoom() ? Unwritable::noRoom
                                                       : Unwritable::readOnlyFileSystem);
            return Unexpected(error);
        }
        handleWriteFailure(path, error);
        return Unexpected(error);
    }
    if (m_writingPaused && m_writingQuestions) {
        m_writingQuestions.release()->deleteLater();
        setUnwritable(Unwritable::noLonger);
        Q_EMIT heldChangesWritten();
    }
    hideExtension(path);
    return {};
}

void Document::handleWriteFailure(const QString &path, const platform::Error &error)
{
    m_writeFailed = true;
    // Opened read-only beside the program that writes into it: the change stays unsaved, and
    // the user learns why before the document goes.
    if (m_store && m_store->isReadOnly() && !m_writingPaused) {
        const QString name = QFileInfo(m_store->path()).fileName();
        m_services->runAlert(
            {LocalizedStrings::formatValue(u"errors.document_read_only.title"_s, name),
             LocalizedStrings::lookup(u"errors.document_read_only.description"_s),
             AlertDescription::Style::warning,
             {LocalizedStrings::lookup(u"general.button.ok"_s)}});
        close();
        return;
    }
    if (isCorruptDatabase(error)) {
        // The store's connections go before the script moves the file.
        close();
        queue([services = m_services, path] { startRepair(*services, path); });
        return;
    }
    const int answer = m_services->runAlert(
        informational(u"errors.unexpected"_s, u"errors.error_write_db"_s,
                      {u"general.button.write_report_and_close"_s, u"general.button.close"_s}));
    if (answer == 0) {
        if (const std::optional<QString> folder = m_services->documentsFolder()) {
            const QString report = QDir(*folder).filePath(reportFileName());
            // Only a report that is there is announced and offered to be shown.
            const QByteArray content = describe(error).toUtf8();
            QSaveFile file(report);
            if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
                file.commit())
                queue([services = m_services, report] { offerReport(*services, report); });
            else
                qWarning("The error report %s could not be written", qUtf8Printable(report));
        }
    }
    close();
}

void Document::repairStore(const QString &path) const
{
    startRepair(*m_services, path);
}

void Document::showReportWritten(const QString &path) const
{
    offerReport(*m_services, path);
}

void Document::setPaymentsObserver(std::unique_ptr<QObject> observer)
{
    m_paymentsObserver = std::move(observer);
}

bool Document::saveChanges()
{
    // The document saves in place: what is pending is written, never asked about.
    if (!m_context || !m_context->hasChanges())
        return true;
    return write(filePath()).has_value();
}

bool Document::canCloseDocument()
{
    if (m_closeWithoutHeldChanges || saveChanges())
        return true;
    // Any other failed write has closed the document and told the user.
    return m_writingPaused && confirmCloseWithoutHeldChanges();
}

bool Document::canClose()
{
    if (m_closed || !holdsUnwrittenChanges())
        return true;
    return canCloseDocument();
}

bool Document::confirmCloseWithoutHeldChanges()
{
    if (m_closeWithoutHeldChanges || !holdsUnwrittenChanges())
        return true;
    // Nobody to ask: nothing held is thrown away.
    if (!m_services->runAlert)
        return false;
    const QString name = QFileInfo(m_store->path()).fileName();
    const AlertDescription question{
        LocalizedStrings::formatValue(u"document.held_changes.title"_s, name),
        readOnlyReason() + u"\n\n"_s +
            LocalizedStrings::lookup(u"document.held_changes.description"_s),
        AlertDescription::Style::warning,
        {LocalizedStrings::lookup(u"document.held_changes.keep_open"_s),
         LocalizedStrings::lookup(u"document.held_changes.close"_s)}};
    // The tries go on while the question shows: once the changes are written, or the document
    // has closed for another reason, there is nothing left to give up and the question goes.
    std::function<void()> dismiss;
    bool settled = false;
    const auto settle = [&dismiss, &settled] {
        settled = true;
        if (dismiss)
            dismiss();
    };
    const QPointer<Document> self(this);
    const QMetaObject::Connection written =
        connect(this, &Document::heldChangesWritten, this, settle);
    const QMetaObject::Connection gone = connect(this, &WindowDocument::closed, this, settle);
    const int answer =
        m_services->runDismissibleAlert
            ? m_services->runDismissibleAlert(
                  question, [&dismiss](std::function<void()> close) { dismiss = std::move(close); })
            : m_services->runAlert(question);
    disconnect(written);
    disconnect(gone);
    if (!self || m_closed)
        return false;
    if (settled || !holdsUnwrittenChanges())
        return true;
    if (answer != 1)
        return false;
    m_closeWithoutHeldChanges = true;
    return true;
}

void Document::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (!m_writeFailed)
        Q_EMIT aboutToClose();
    // Nothing of a closed document can be undone.
    m_undoManager->removeAllActions();
    m_writingQuestions.reset();
    m_paymentsObserver.reset();
    m_contextObserver.reset();
    m_context.reset();
    m_store.reset();
    // After the store: the probe's file goes only once the document's own connection is gone.
    m_holderQuestions.reset();
    m_holderProbe.reset();
    Q_EMIT closed();
}

platform::Expected<QList<DebitAccount *>, Document::FetchFailure>
Document::fetchDebitAccounts(const platform::Predicate &predicate) const
{
    if (!m_context)
        return Unexpected(FetchFailure(Error::contextNotExist));
    platform::FetchRequest request = DebitAccount::fetchRequest();
    request.predicate = predicate;
    request.sortDescriptors = {{u"name"_s, true, platform::SortDescriptor::Comparison::Localized}};
    const auto fetched = m_context->fetch(request);
    if (!fetched)
        return Unexpected(FetchFailure(fetched.error()));
    QList<DebitAccount *> accounts;
    for (platform::ManagedObject *object : *fetched) {
        if (auto *account = dynamic_cast<DebitAccount *>(object))
            accounts.append(account);
    }
    return accounts;
}

QString Document::errorDomain()
{
    return u"tarnwick2"_s;
}

QString Document::recoverySuggestionKey()
{
    return u"recoverySuggestion"_s;
}

platform::Error Document::incompatibleStoreError()
{
    return {errorDomain(),
            -1,
            {{recoverySuggestionKey(), LocalizedStrings::lookup(u"errors.incompatible_db"_s)}}};
}

platform::Error Document::toError(Error error)
{
    return {u"Document.Error"_s, static_cast<int>(error), {}};
}

QString Document::corruptName(const QString &fileName)
{
    const QFileInfo file(fileName);
    const QString extension = file.suffix();
    return file.completeBaseName() + u"-corrupt"_s +
           (extension.isEmpty() ? QString() : u'.' + extension);
}

QString Document::reportFileName()
{
    return u"Tarnwick Error.txt"_s;
}

QString Document::describe(const platform::Error &error)
{
    QStringList entries;
    for (auto it = error.info.constBegin(); it != error.info.constEnd(); ++it)
        entries.append(it.key() + u" = "_s + it.value().toString());
    return u"Error Domain=%1 Code=%2 UserInfo={%3}\n"_s.arg(error.domain)
        .arg(error.code)
        .arg(entries.join(u"; "_s));
}

} // namespace tarnwick
