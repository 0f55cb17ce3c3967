#pragma once

#include "externaldata.h"
#include "externaldataupdates.h"

#include <model/observable/observablereference.h>
#include <platform/result.h>

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class Downloader;

/// How an update ends when it was cancelled.
enum class ExternalDataEntityError { cancelled };

QString externalDataEntityErrorDomain();
platform::Error toError(ExternalDataEntityError error);

/// The provider of one master-data set, through which windows read its dates and status, start
/// and cancel its update and ask whether it is out of date.
class ExternalDataEntity {
public:
    /// Receives the error, or none on success; runs exactly once per update.
    using Completion = std::function<void(std::optional<platform::Error> error)>;
    using StatusReference = ObservableReference<ExternalDataStatus>;

    virtual ~ExternalDataEntity() = default;

    /// When the set was last refreshed from the server or found current against its list.
    virtual std::optional<QDateTime> lastUpdate() const = 0;
    virtual void setLastUpdate(const std::optional<QDateTime> &date) = 0;
    /// The list's day for the file whose rows are stored; none while the set was never filled.
    virtual std::optional<QDateTime> lastUpdateServerDate() const = 0;
    virtual void setLastUpdateServerDate(const std::optional<QDateTime> &date) = 0;
    /// How many records the set holds; none when that is not known.
    virtual std::optional<qint64> storedCount() const { return std::nullopt; }
    /// Changes only on the main thread.
    virtual std::shared_ptr<StatusReference> status() const = 0;
    virtual void cancel() = 0;
    /// Without a downloader the provider's own serves; without an entry the list is fetched.
    virtual void update(std::shared_ptr<Downloader> downloader,
                        std::optional<ExternalDataUpdates::Update> entry,
                        Completion completion) = 0;
    virtual bool needsUpdate(const ExternalDataUpdates::Update &update) const = 0;

protected:
    ExternalDataEntity() = default;
    ExternalDataEntity(const ExternalDataEntity &) = default;
    ExternalDataEntity &operator=(const ExternalDataEntity &) = default;
};

} // namespace tarnwick
