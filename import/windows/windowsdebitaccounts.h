#pragma once

#include "windowsdatabase.h"

#include <platform/store/managedobject.h>
#include <rules/debitaccountvalidator.h>

#include <QHash>
#include <QList>

#include <utility>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class Address;
class DebitAccount;

/// Looks a converted address up, by its display text, among the addresses made for the import.
Address *importedAddress(const QHash<QString, platform::ObjectId> &addresses, const QString &key,
                         platform::ObjectContext &context);

/// Makes the debit accounts of one client, each with what the payment step needs to find it
/// again, and checks them.
class WindowsDebitAccounts {
public:
    using Result = QList<std::pair<DebitAccount *, DebitAccountValidator::Errors>>;

    WindowsDebitAccounts(WindowsDatabase &sql, qint64 clientID,
                         QHash<QString, platform::ObjectId> addresses);

    /// The new accounts, in the order of the table, with the checks each fails. Nothing is
    /// saved.
    platform::Expected<Result, WindowsDatabaseError> read(platform::ObjectContext &context,
                                                          const DebitAccountValidator &validator);

private:
    WindowsDatabase &m_sql;
    qint64 m_clientID;
    QHash<QString, platform::ObjectId> m_addresses;
};

} // namespace tarnwick
