#pragma once

#include <platform/store/managedobject.h>
#include <rules/debitaccountvalidator.h>

#include <QList>

#include <functional>
#include <memory>

namespace tarnwick {

namespace platform {
class PersistentStore;
}

/// Where the user reviews the debit accounts read from a ZRB folder before its payments are
/// read: the accounts list of the wizard, or a stand-in in tests.
class ZRBAccountsReview {
public:
    /// An account as saved in the import's store, with what its validation found.
    struct Entry {
        platform::ObjectId account;
        DebitAccountValidator::Errors errors;
    };
    /// Called on the main thread when the user goes on, with the accounts still listed, in
    /// list order; edits are saved in the store by then.
    using Finish = std::function<void(const QList<platform::ObjectId> &keptAccounts)>;

    virtual ~ZRBAccountsReview() = default;
    /// Runs on the main thread.
    virtual void review(std::shared_ptr<platform::PersistentStore> store,
                        const QList<Entry> &entries, Finish finish) = 0;
};

} // namespace tarnwick
