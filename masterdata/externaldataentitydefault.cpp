/*
 * Carries one master-data set through its update, from the server's list to the stored rows. An
 * update starts from a given list entry or fetches the list first; it stops early when the stored
 * day is not older, and otherwise downloads, optionally unpacks, reads and replaces the rows in
 * that order. Every step hands its outcome to the next or ends the run through the completion. A
 * cancel only raises an atomic flag that the steps look at between their work, and status changes
 * reach the observable through an object on the main thread.
 */
#include "externaldataentitydefault.h"

#include "downloader.h"
#include "urldownloader.h"

#include <platform/clock.h>
#include <platform/standardfolders.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Null before the application object exists; the constructor then leaves the status context on the
// thread that is building the entity.
QThread *mainThread()
{
    return QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
}

} // namespace

ExternalDataEntityDefault::ExternalDataEntityDefault(
    ExternalData item, std::shared_ptr<Downloader> downloader,
    std::shared_ptr<ExternalDataStore> store,
    std::unique_ptr<ExternalDataSetSerialization> serialization, QUrl baseAddress,
    Decompressing decompressing)
    : m_item(item)
    , m_downloader(std::move(downloader))
    , m_store(std::move(store))
    , m_serialization(std::move(serialization))
    , m_baseAddress(std::move(baseAddress))
    , m_decompressing(std::move(decompressing))
    , m_status(StatusReference::make(ExternalDataStatus::wasNotUpdated()))
    , m_mainThreadContext(std::make_unique<QObject>())
{
    if (QThread *thread = mainThread())
        m_mainThreadContext->moveToThread(thread);
    // A date kept from an earlier run makes the set show as finished from the start, before any
    // update in this run.
    if (lastUpdate())
        m_status->setValue(ExternalDataStatus::finished());
}

ExternalDataEntityDefault::~ExternalDataEntityDefault() = default;

std::optional<QDateTime> ExternalDataEntityDefault::lastUpdate() const
{
    return m_store->lastUpdate(m_item);
}

void ExternalDataEntityDefault::setLastUpdate(const std::optional<QDateTime> &date)
{
    m_store->setLastUpdate(m_item, date);
}

std::optional<QDateTime> ExternalDataEntityDefault::lastUpdateServerDate() const
{
    return m_store->lastUpdateServerDate(m_item);
}

void ExternalDataEntityDefault::setLastUpdateServerDate(const std::optional<QDateTime> &date)
{
    m_store->setLastUpdateServerDate(m_item, date);
}

// Stops nothing by itself: the running step goes on until the next check of the flag. A download
// under way is ended separately, by the downloader.
void ExternalDataEntityDefault::cancel()
{
    m_isCanceled = true;
}

// The comparison is strict: with 1 March stored, an entry of 1 March is up to date and one of 2
// March is not. A set without a server date is always out of date.
bool ExternalDataEntityDefault::needsUpdate(const ExternalDataUpdates::Update &update) const
{
    const auto stored = lastUpdateServerDate();
    return !stored || *stored < update.date;
}

// A direct change is made only on the main thread with nothing queued. If a worker has queued
// `parsing` and the main thread then sets `finished`, the count is 1, so `finished` is queued too
// and lands after `parsing` instead of being overwritten by it.
void ExternalDataEntityDefault::setStatus(const ExternalDataStatus &status)
{
    if (QThread::currentThread() == m_mainThreadContext->thread() && m_pendingStatusChanges == 0) {
        m_status->setValue(status);
        return;
    }
    // Counted before the call is posted, so that no moment exists in which a change is queued but
    // the count still says none.
    ++m_pendingStatusChanges;
    QMetaObject::invokeMethod(
        m_mainThreadContext.get(),
        [this, status] {
            m_status->setValue(status);
            // Lowered only after the value is set; the direct path opens again once the last
            // queued change has been shown.
            --m_pendingStatusChanges;
        },
        Qt::QueuedConnection);
}

ExternalDataStatus ExternalDataEntityDefault::statusFromLastUpdate() const
{
    return lastUpdate() ? ExternalDataStatus::finished() : ExternalDataStatus::wasNotUpdated();
}

void ExternalDataEntityDefault::update(std::shared_ptr<Downloader> downloader,
                                       std::optional<ExternalDataUpdates::Update> entry,
                                       Completion completion)
{
    // Each run starts with a clear flag, so a cancel made before this call does not affect it.
    m_isCanceled = false;
    if (!downloader)
        downloader = m_downloader;
    // With an entry at hand the list is not fetched; this is how bundled copies are applied, with
    // a downloader of their own in place of the member one.
    if (entry) {
        updateWith(downloader, *entry, completion);
        return;
    }
    // Asks for this set alone, so a malformed entry of another set in the list cannot fail this
    // update.
    ExternalDataUpdates::fetch(
        {m_item}, *downloader, m_baseAddress,
        [this, downloader, completion](platform::Result<ExternalDataUpdates> list) {
            if (m_isCanceled) {
                completion(toError(ExternalDataEntityError::cancelled));
                return;
            }
            if (!list) {
                completion(list.error());
                return;
            }
            const auto found = list->map.find(m_item);
            if (found == list->map.end()) {
                completion(std::nullopt);
                return;
            }
            updateWith(downloader, found->second, completion);
        });
}

void ExternalDataEntityDefault::updateWith(const std::shared_ptr<Downloader> &downloader,
                                           const ExternalDataUpdates::Update &entry,
                                           const Completion &completion)
{
    if (!needsUpdate(entry)) {
        // Only a remote source confirms that the set is current today. Being up to date against
        // local copies says nothing about the server, so the date then stays as it is.
        if (downloader->isRemote())
            setLastUpdate(platform::Clock::now());
        setStatus(ExternalDataStatus::finished());
        completion(std::nullopt);
        return;
    }
    // Entries may come from elsewhere than the list reader: the name is checked here too.
    const QUrl address = ExternalDataUpdates::fileAddress(m_baseAddress, entry.file);
    // An empty address means the entry's name was not a plain file name. Nothing has been started
    // yet, so the status needs no resetting.
    if (address.isEmpty()) {
        completion(ExternalDataUpdates::Error{
            ExternalDataUpdates::Error::Code::invalidJSON,
            {}}.toError());
        return;
    }
    downloader->download(
        address, ExternalDataUpdates::maximumSetSize(m_item),
        [this](std::int64_t written, std::int64_t expected) {
            setStatus(ExternalDataStatus::downloading(written, expected));
        },
        [this, downloader, entry, completion](platform::Result<QString> file) {
            receive(std::move(file), downloader, entry, completion);
        });
}

// Runs when the download has ended, on whatever thread the downloader calls back. The flag is
// looked at before each costly step, and a cancel that comes later still is caught by the store,
// which asks for it before committing.
void ExternalDataEntityDefault::receive(platform::Result<QString> file,
                                        const std::shared_ptr<Downloader> &downloader,
                                        const ExternalDataUpdates::Update &entry,
                                        const Completion &completion)
{
    if (m_isCanceled) {
        completion(toError(ExternalDataEntityError::cancelled));
        return;
    }
    if (!file) {
        // A download stopped by the downloader itself is reported as the same `cancelled` error as
        // the flag, so callers have one case to recognise.
        endWithError(URLDownloader::isCancellation(file.error())
                         ? toError(ExternalDataEntityError::cancelled)
                         : file.error(),
                     completion);
        return;
    }
    QString path = *file;
    // Whatever is unpacked goes with this folder once the file has been read.
    std::unique_ptr<QTemporaryDir> workFolder;
    if (m_decompressing) {
        const auto privateFolder = platform::StandardFolders::temporary();
        if (privateFolder)
            workFolder = std::make_unique<QTemporaryDir>(*privateFolder + u"/set-XXXXXX"_s);
        if (!workFolder || !workFolder->isValid()) {
            endWithError({u"StandardFolders.Error"_s,
                          static_cast<int>(platform::StandardFolders::Error::CannotCreate),
                          {}},
                         completion);
            return;
        }
        // The entity passes itself along so that the unpacking can report its progress through
        // `setStatus`.
        auto unpacked = m_decompressing(path, workFolder->path(), *this);
        if (!unpacked) {
            endWithError(unpacked.error(), completion);
            return;
        }
        path = *unpacked;
    }
    if (m_isCanceled) {
        endWithError(toError(ExternalDataEntityError::cancelled), completion);
        return;
    }
    setStatus(ExternalDataStatus::parsing());
    // A file without records is accepted only when the list entry itself says the set is empty;
    // otherwise it counts as a damaged download. The reader must be done with the file here,
    // because the work folder goes when this method returns.
    auto rows = m_serialization->read(path, entry.isEmpty
                                                ? ExternalDataSetSerialization::EmptyFile::allowed
                                                : ExternalDataSetSerialization::EmptyFile::refused);
    if (!rows) {
        endWithError(rows.error(), completion);
        return;
    }
    if (m_isCanceled) {
        endWithError(toError(ExternalDataEntityError::cancelled), completion);
        return;
    }
    store(std::move(*rows), downloader, entry, completion);
}

void ExternalDataEntityDefault::store(ExternalDataStore::RowWriting rows,
                                      const std::shared_ptr<Downloader> &downloader,
                                      const ExternalDataUpdates::Update &entry,
                                      const Completion &completion)
{
    // The old rows go in the same transaction that stores the new ones, and the dates change only
    // after it has committed: a failure or a cancel leaves the set as it was.
    m_store->replaceRows(
        m_item, std::move(rows), [this] { return m_isCanceled.load(); },
        [this, downloader, entry, completion](platform::Result<void> stored) {
            if (!stored) {
                endWithError(stored.error(), completion);
                return;
            }
            // Rows from our own copies were not fetched from the server just now: the set
            // then shows as not updated, as it would had the old rows been removed first.
            setLastUpdate(downloader->isRemote() ? std::optional(platform::Clock::now())
                                                 : std::nullopt);
            // Kept for bundled copies as well: a later server entry of the same day is then not
            // downloaded again.
            setLastUpdateServerDate(entry.date);
            // Must come after the dates are written, because the status is worked out from the
            // stored last update: a remote run ends as finished, a bundled one as not updated.
            setStatus(statusFromLastUpdate());
            completion(std::nullopt);
        });
}

// Puts the status back to what the stored date says, so a set filled earlier shows as finished
// again after a failed run. The failure itself travels only through the completion.
void ExternalDataEntityDefault::endWithError(const platform::Error &error,
                                             const Completion &completion)
{
    setStatus(statusFromLastUpdate());
    completion(error);
}

} // namespace tarnwick
