#pragma once

namespace tarnwick {

class LoadOldAccountsListViewController;

/// What the review of the converted debit accounts tells its importer.
class LoadOldAccountsListViewControllerDelegate {
public:
    virtual ~LoadOldAccountsListViewControllerDelegate() = default;

    /// The user goes on with no account marked: the importer converts the rest.
    virtual void accountsListDidContinue(LoadOldAccountsListViewController *screen) = 0;
};

} // namespace tarnwick
