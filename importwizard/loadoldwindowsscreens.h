#pragma once

#include "importerdelegate.h"
#include "loadoldaccountslistviewcontrollerdelegate.h"

#include <importwizard/windows/windowsimporter.h>

#include <memory>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class ImportRouter;
class Importer;
struct AccountReviewInput;

/// The Windows import's questions asked on the wizard's screens, each in place of the progress
/// screen of the step before.
class LoadOldWindowsScreens final : public WindowsImportScreens,
                                    public LoadOldAccountsListViewControllerDelegate,
                                    public std::enable_shared_from_this<LoadOldWindowsScreens> {
public:
    explicit LoadOldWindowsScreens(ImportRouter *router);
    ~LoadOldWindowsScreens() override;

    /// The importer whose store the account review edits.
    void setImporter(std::weak_ptr<Importer> importer) { m_importer = std::move(importer); }

    void chooseClient(const QList<Client> &clients,
                      std::function<void(qint64 client)> chosen) override;
    void reviewAddresses(const QList<DoubtfulAddress> &addresses,
                         std::function<void()> finished) override;
    void reviewAccounts(const QList<Account> &accounts,
                        std::function<void(const QList<Account> &kept)> continued) override;
    void accountsListDidContinue(LoadOldAccountsListViewController *screen) override;

private:
    void showError(const platform::StoreError &error);
    /// A context of the main thread over the import's store.
    std::unique_ptr<platform::ObjectContext> makeContext();

    ImportRouter *m_router;
    std::weak_ptr<ImporterDelegate *> m_routerAlive;
    std::weak_ptr<Importer> m_importer;
    std::unique_ptr<platform::ObjectContext> m_addressContext;
    std::unique_ptr<platform::ObjectContext> m_context;
    std::shared_ptr<AccountReviewInput> m_input;
    QList<Account> m_accounts;
    std::function<void(const QList<Account> &kept)> m_continued;
};

} // namespace tarnwick
