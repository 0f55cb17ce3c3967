#pragma once

#include <QList>

namespace tarnwick {

class DebitAccount;

/// Which window a document shows first.
struct FirstWindow {
    enum class Kind {
        /// The main window: the account that comes last by name is complete.
        main,
        /// The set-up of `account`, which is not complete yet.
        accountSetUp,
        /// The set-up of a new default account, offering to fetch the owner from the contacts.
        newAccountSetUp,
    };
    Kind kind = Kind::newAccountSetUp;
    DebitAccount *account = nullptr;

    /// Decides from the accounts in "name" order: the last one rules.
    static FirstWindow forAccounts(const QList<DebitAccount *> &accountsByName);
};

} // namespace tarnwick
