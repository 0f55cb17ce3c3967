#pragma once

#include "importenvironment.h"
#include "importerdelegate.h"
#include "loadoldaccountslistviewcontrollerdelegate.h"

#include <import/importerror.h>
#include <import/importreport.h>

#include <platform/expected.h>
#include <platform/store/storeerror.h>

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QObject;

namespace tarnwick::platform {
class ObjectContext;
}

namespace tarnwick {

class ImportContainer;
class ManagedObjectContextObserver;

/// The base of the importers of earlier products' data. It converts the source step by step
/// into a private in-memory store behind the wizard's progress screen, reports failures with an
/// alert that steps the wizard back, and finally writes that store to the new document file and
/// opens it. Importers are made with `std::make_shared`: queued steps hold them weakly, and a
/// step whose importer is gone does nothing.
class Importer : public LoadOldAccountsListViewControllerDelegate,
                 public std::enable_shared_from_this<Importer> {
public:
    /// The source the user chose, and where the new document is to be written.
    struct Files {
        QUrl oldURL;
        QUrl newURL;
    };
    using Step = std::function<void(platform::ObjectContext &context)>;

    explicit Importer(Files files);
    ~Importer() override;
    Importer(const Importer &) = delete;
    Importer &operator=(const Importer &) = delete;

    const Files &files() const { return m_files; }
    /// The router; none until it assigns the importer, and none once it is gone.
    ImporterDelegate *delegate() const;
    void setDelegate(ImporterDelegate *delegate);
    /// None until the first step has made it.
    ImportContainer *container() const { return m_container.get(); }
    ManagedObjectContextObserver *contextObserver() const { return m_contextObserver.get(); }
    const ImportEnvironment &environment() const { return m_environment; }
    /// What the conversion left out or changed; shown at the end of the wizard.
    ImportReport &report() { return m_report; }
    const ImportReport &report() const { return m_report; }
    void setEnvironment(ImportEnvironment environment) { m_environment = std::move(environment); }

    /// Makes the in-memory store and runs `completion` once it is loaded; a store that does not
    /// load is reported with `showError()`.
    void createContainer(std::function<void()> completion);
    /// From any thread: later, on the main thread, an alert made from the error, then the
    /// wizard steps back one screen.
    void showError(const ImportError &error);
    void showAlert(const QString &title, const QString &message);

    /// The first progress step: makes the store, then opens the source.
    void start(const QString &progressText, Replacing replacing);
    /// A progress step that runs `step` on a worker thread with a fresh context of the store.
    void performWithProgress(const QString &progressText, Replacing replacing, Step step);
    /// A progress step whose action runs on the main thread.
    void runWithProgress(const QString &progressText, Replacing replacing,
                         std::function<void()> action);
    /// Runs `work` on the main thread later, unless the importer is gone by then.
    void onMainQueue(std::function<void()> work);

    /// Deletes every "OldVersionDebitData" object of the context and saves it. A failure is
    /// shown with `showError()` and returned: the import must then not write the document.
    platform::Expected<void, platform::StoreError>
    removeOldVersionDebitData(platform::ObjectContext &context);
    /// The last step, on the main thread: writes the store to the new document file, replacing
    /// a file there only once the new one is complete, opens the document and closes the wizard,
    /// or, when the report holds records, shows them on the wizard's last screen first.
    void migrateAndOpen();

    /// Converts the rest of the source behind a progress screen that replaces the review.
    void accountsListDidContinue(LoadOldAccountsListViewController *screen) override;

protected:
    /// The first step, on the main thread once the store has loaded: open or check the source.
    virtual void openSource() = 0;
    /// Converts what follows the debit accounts, once the user has reviewed them.
    virtual void convertRemainingData(LoadOldAccountsListViewController *screen) = 0;
    void setContainer(std::unique_ptr<ImportContainer> container);

private:
    void progressStep(const QString &text, Replacing replacing, std::function<void()> action);
    void alertThenGoBack(const AlertDescription &alert);

    Files m_files;
    std::weak_ptr<ImporterDelegate *> m_delegate;
    std::unique_ptr<ImportContainer> m_container;
    std::unique_ptr<ManagedObjectContextObserver> m_contextObserver;
    ImportEnvironment m_environment;
    ImportReport m_report;
    // Where a worker sends the importer's last reference; made on the main thread, and gone
    // only after the application has waited for its workers.
    QObject *m_releaseTarget = nullptr;
};

} // namespace tarnwick
