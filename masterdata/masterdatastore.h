#pragma once

#include "externaldatastore.h"

#include <platform/store/keptconnection.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/store/rowreplacement.h>

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tarnwick {

/// The rows of a set are written into this transaction while they replace the old ones, in one
/// of two ways: as objects of the task's context, or as plain rows straight into the store.
class MasterDataTransaction final : public ExternalDataTransaction {
public:
    MasterDataTransaction(platform::ObjectContext &context, QString entityName)
        : m_context(context)
        , m_entityName(std::move(entityName))
    {}
    /// The context the new rows go into as objects. The set's old rows are deleted in it when
    /// it is first asked for.
    platform::ObjectContext &context();
    /// The faster way for a set of plain rows: the old rows are deleted and the new ones written
    /// through the returned replacement, in a transaction the store commits once the writing
    /// is done. `keys` are the attributes the rows set. Not after `context()`.
    platform::Result<platform::RowReplacement *> rows(const QStringList &keys);

    /// Deletes the old rows when the writer used neither way, and gives the error of deleting
    /// them, if any.
    std::optional<platform::Error> finish();
    /// The rows to commit, when the writer took that way.
    platform::RowReplacement *replacement() const { return m_rows.get(); }

private:
    platform::ObjectContext &m_context;
    QString m_entityName;
    bool m_deletedInContext = false;
    std::optional<platform::Error> m_error;
    std::unique_ptr<platform::RowReplacement> m_rows;
};

/// The per-user master-data store "BankMasterData": a view context on the thread that opened it
/// (the main thread), where the sets' dates live, and a background context for each task.
class MasterDataStore final : public ExternalDataStore {
public:
    static QString fileName();
    /// The user's data folder of this program.
    static QString defaultFolder();
    static QString storeErrorDomain();
    static platform::Error toError(const platform::StoreError &error);

    /// Opens or makes the store in `folder`. A file that does not open, or holds another model
    /// version, is never migrated: it goes with its journal companions and is made anew. Call
    /// on the main thread.
    static platform::Result<std::shared_ptr<MasterDataStore>> open(const QString &folder);

    platform::ObjectContext &viewContext() const { return *m_viewContext; }
    std::shared_ptr<platform::PersistentStore> persistentStore() const { return m_store; }
    /// Runs `work` with a new context on a worker thread; a context that cannot be made is
    /// handed on as the error.
    void performBackgroundTask(
        std::function<void(platform::Result<platform::ObjectContext *> context)> work) const;

    /// Runs `work` at once on the calling thread: with the view context on its own thread, else
    /// with a short-lived context of this thread. Nothing here waits for the main thread, which
    /// may itself be waiting for the worker that asks (a quit waits for the thread pool).
    void performHere(const std::function<void(platform::ObjectContext &context)> &work) const;

    /// Read and written on the calling thread (see `performHere`).
    std::optional<QDateTime> lastUpdate(ExternalData kind) override;
    void setLastUpdate(ExternalData kind, const std::optional<QDateTime> &date) override;
    std::optional<QDateTime> lastUpdateServerDate(ExternalData kind) override;
    void setLastUpdateServerDate(ExternalData kind, const std::optional<QDateTime> &date) override;
    std::optional<qint64> rowCount(ExternalData kind) override;

    /// A set of at least this many rows is replaced only by one of at least half as many: a
    /// file that reads but holds a fraction of the set (cut short, or one garbage record on the
    /// server) must not take the rest away. Nor by one of more than `maximumGrowth` times as
    /// many: a set grows by a few percent a year, and a file that copies records over and over
    /// must not fill the store and slow every look-up.
    static constexpr qsizetype checkedSetSize = 100;
    static constexpr qsizetype maximumGrowth = 4;
    /// Whether \a after rows may replace \a before rows of a set.
    static bool isPlausibleReplacement(qsizetype before, qsizetype after)
    {
        return before < checkedSetSize || (after * 2 >= before && after <= before * maximumGrowth);
    }
    /// The attributes that name one record of a set, for the sets whose files give each record
    /// once by its definition (banks by clearing number and branch, IBAN formats and SEPA
    /// countries by country, settings by name); empty for the others. A file that gives one
    /// record twice is refused.
    static QStringList recordKey(ExternalData kind);

    /// Deletes the old rows, inserts the new ones and saves in one transaction of a background
    /// context; nothing is saved on an error, a cancel, new rows that are not a plausible
    /// replacement of the old or that give a record twice (the format error of the set files).
    void replaceRows(ExternalData kind, RowWriting write, std::function<bool()> isCanceled,
                     Replaced replaced) override;

    ~MasterDataStore() override;

private:
    MasterDataStore(std::shared_ptr<platform::PersistentStore> store,
                    std::unique_ptr<platform::ObjectContext> viewContext);

    std::optional<QDateTime> readDate(ExternalData kind, const QString &key);
    void writeDate(ExternalData kind, const QString &key, const std::optional<QDateTime> &date);

    std::shared_ptr<platform::PersistentStore> m_store;
    std::unique_ptr<platform::ObjectContext> m_viewContext;
    /// The replacements' connection, left by one for the next: a set update then finds the
    /// database open and its pages cached.
    std::shared_ptr<platform::KeptConnection> m_writer;
    std::mutex m_datesMutex;
};

/// Runs `work` on the bookkeeping record of `kind` in `context`, which is made the first time
/// and saved when `work` changed it. Call on the context's thread.
void datesRecord(ExternalData kind, platform::ObjectContext &context,
                 const std::function<void(platform::ManagedObject &dates)> &work);

} // namespace tarnwick
