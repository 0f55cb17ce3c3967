#pragma once

#include "documentservices.h"

#include <platform/expected.h>
#include <platform/result.h>
#include <platform/store/predicate.h>
#include <platform/store/storeerror.h>

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace tarnwick::platform {
class ManagedObjectModel;
class ObjectContext;
class PersistentStore;
} // namespace tarnwick::platform

namespace tarnwick {

class DebitAccount;
class ManagedObjectContextObserver;

/// One open document file: a store of the model "Document" with its context, whose saves stamp
/// modification data first. A write that fails closes the document, starts the repair of a
/// damaged file or offers an error report, and returns the failure to whoever saved.
class Document final : public QObject {
    Q_OBJECT

public:
    enum class Error { contextNotExist };
    /// `contextNotExist`, or the context's own fetch error.
    using FetchFailure = std::variant<Error, platform::StoreError>;

    /// How a store is opened.
    struct StoreOptions {
        bool migratePersistentStoresAutomatically = false;
        bool inferMappingModelAutomatically = false;

        friend bool operator==(const StoreOptions &, const StoreOptions &) = default;
    };

    explicit Document(DocumentServices services = DocumentServices::system(),
                      QObject *parent = nullptr);
    ~Document() override;

    /// The current model "Document".
    static std::shared_ptr<const platform::ManagedObjectModel> managedObjectModel();
    /// The document writes into its own file; there is no separate autosave copy.
    static bool autosavesInPlace() { return true; }
    /// The options every store is opened with: migration along shipped mappings on, inferred
    /// mapping off, whatever was asked for.
    static StoreOptions storeOptions(std::optional<StoreOptions> given);

    /// Opens the store at `path`, creating it when missing. A store of an earlier version that
    /// has a shipped mapping to the current one is migrated first; one without fails with
    /// `incompatibleStoreError()`. Any other error arrives unchanged.
    platform::Result<void> configurePersistentStore(const QString &path,
                                                    std::optional<StoreOptions> options = {});
    /// Writes the changes into the store (or a copy of it into another file). On failure the
    /// document is closed, the user is told, and the failure is returned all the same.
    platform::Result<void> write(const QString &path);
    /// The debit accounts, by "name" ascending.
    platform::Expected<QList<DebitAccount *>, FetchFailure>
    fetchDebitAccounts(const platform::Predicate &predicate = {}) const;

    /// Starts the repair script on a damaged store file and tells the user; never fails outward.
    void repairStore(const QString &path) const;
    /// Tells the user where the error report is and offers to show it.
    void showReportWritten(const QString &path) const;
    /// What a failed write does after the write itself: close, then repair or report.
    void handleWriteFailure(const QString &path, const platform::Error &error);
    /// Drops the context and the store; the shell closes the windows on `closed()`.
    void close();
    bool isClosed() const { return m_closed; }

    platform::ObjectContext *managedObjectContext() const { return m_context.get(); }
    const ManagedObjectContextObserver *contextObserver() const { return m_contextObserver.get(); }
    /// Something that watches the document's context while it is open (its notifications and
    /// reminders); it goes before the context does.
    void setPaymentsObserver(std::unique_ptr<QObject> observer);
    QObject *paymentsObserver() const { return m_paymentsObserver.get(); }
    QString filePath() const;
    bool isValidAccount() const { return m_isValidAccount; }
    void setValidAccount(bool valid) { m_isValidAccount = valid; }

    static QString errorDomain();
    /// "tarnwick2", -1, with the text of "errors.incompatible_db" as recovery suggestion.
    static platform::Error incompatibleStoreError();
    static QString recoverySuggestionKey();
    static platform::Error toError(Error error);
    /// The name the repair script gives the damaged file: "Konto.db" becomes "Konto-corrupt.db".
    static QString corruptName(const QString &fileName);
    static QString reportFileName();
    /// The text of the error report: domain, code and every entry of the information.
    static QString describe(const platform::Error &error);

Q_SIGNALS:
    /// The document is closing and still has its context: the last moment to write changes.
    /// Not sent when a failed write closes it, so that the failure is not met a second time.
    void aboutToClose();
    void closed();

private:
    std::shared_ptr<const DocumentServices> m_services;
    std::shared_ptr<platform::PersistentStore> m_store;
    std::unique_ptr<platform::ObjectContext> m_context;
    std::unique_ptr<ManagedObjectContextObserver> m_contextObserver;
    std::unique_ptr<QObject> m_paymentsObserver;
    bool m_isValidAccount = false;
    bool m_closed = false;
    bool m_writeFailed = false;
};

} // namespace tarnwick
