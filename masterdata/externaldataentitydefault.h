#pragma once

#include "externaldataentity.h"
#include "externaldatastore.h"

#include <QObject>
#include <QUrl>

#include <atomic>
#include <memory>

namespace tarnwick {

/// The generic update of one master-data set: checks the list, downloads the set's file,
/// unpacks and reads it, replaces the set's rows and keeps its dates.
class ExternalDataEntityDefault : public ExternalDataEntity {
public:
    /// Turns the downloaded file into the file to read, working in `workFolder` (removed once the
    /// file has been read). It may report `unzipping` through the provider.
    using Decompressing = std::function<platform::Result<QString>(
        const QString &downloaded, const QString &workFolder, ExternalDataEntityDefault &provider)>;

    /// `decompressing` empty hands the download to the reader as it is. `baseAddress` is the
    /// server folder that holds the list and the set files.
    ExternalDataEntityDefault(ExternalData item, std::shared_ptr<Downloader> downloader,
                              std::shared_ptr<ExternalDataStore> store,
                              std::unique_ptr<ExternalDataSetSerialization> serialization,
                              QUrl baseAddress, Decompressing decompressing = {});
    ~ExternalDataEntityDefault() override;
    ExternalDataEntityDefault(const ExternalDataEntityDefault &) = delete;
    ExternalDataEntityDefault &operator=(const ExternalDataEntityDefault &) = delete;

    ExternalData item() const { return m_item; }

    std::optional<QDateTime> lastUpdate() const override;
    void setLastUpdate(const std::optional<QDateTime> &date) override;
    std::optional<QDateTime> lastUpdateServerDate() const override;
    void setLastUpdateServerDate(const std::optional<QDateTime> &date) override;
    std::optional<qint64> storedCount() const override { return m_store->rowCount(m_item); }
    std::shared_ptr<StatusReference> status() const override { return m_status; }
    void cancel() override;
    void update(std::shared_ptr<Downloader> downloader,
                std::optional<ExternalDataUpdates::Update> entry, Completion completion) override;
    /// Out of date when the set was never filled or its stored day is earlier than the entry's.
    bool needsUpdate(const ExternalDataUpdates::Update &update) const override;

    /// Sets the status on the main thread, in the order of the calls, whatever thread calls.
    void setStatus(const ExternalDataStatus &status);

protected:
    ExternalDataStore &externalDataStore() const { return *m_store; }

private:
    void updateWith(const std::shared_ptr<Downloader> &downloader,
                    const ExternalDataUpdates::Update &entry, const Completion &completion);
    void receive(platform::Result<QString> file, const std::shared_ptr<Downloader> &downloader,
                 const ExternalDataUpdates::Update &entry, const Completion &completion);
    void store(ExternalDataStore::RowWriting rows, const std::shared_ptr<Downloader> &downloader,
               const ExternalDataUpdates::Update &entry, const Completion &completion);
    void endWithError(const platform::Error &error, const Completion &completion);
    ExternalDataStatus statusFromLastUpdate() const;

    ExternalData m_item;
    std::shared_ptr<Downloader> m_downloader;
    std::shared_ptr<ExternalDataStore> m_store;
    std::unique_ptr<ExternalDataSetSerialization> m_serialization;
    QUrl m_baseAddress;
    Decompressing m_decompressing;
    std::shared_ptr<StatusReference> m_status;
    std::atomic<bool> m_isCanceled = false;
    // Lives on the main thread; status changes from other threads are queued to it, so that
    // they arrive in order and the observable is only ever touched there.
    std::unique_ptr<QObject> m_mainThreadContext;
    std::atomic<int> m_pendingStatusChanges = 0;
};

} // namespace tarnwick
