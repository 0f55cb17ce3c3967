/*
 * Collects the addresses found in one client's accounts and payments into a single map. read first
 * finds out which address columns exist, prepares its statements and fetches the client's account
 * identifiers, then steps through the account rows and after them the payment rows;
 * ConvertWinAddress makes each address and its key. A failed row or main statement ends the whole
 * reading with its error, so a caller never gets part of a map.
 */
#include "windowsaddresses.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

// The database is held by reference and the provider by plain pointer; both must outlive this
// object.
WindowsAddresses::WindowsAddresses(WindowsDatabase &sql, qint64 clientID,
                                   const CountryFromPostalCodeProvider *postalCodes)
    : m_sql(sql)
    , m_clientID(clientID)
    , m_postalCodes(postalCodes)
{}

// Identifiers are returned as text, whatever type they are stored in, and duplicates stay in the
// list.
platform::Expected<QStringList, WindowsDatabaseError>
WindowsAddresses::clientAccounts(WindowsDatabase &sql, qint64 clientID)
{
    auto query = sql.prepare(u"SELECT AccountId, MandatorId FROM "_s +
                             windowsTableName(WindowsTable::accountPerMandator) +
                             u" WHERE MandatorId = ?"_s);
    if (!query)
        return platform::Unexpected(query.error());
    (*query)->bindInt64(1, clientID);
    QStringList accounts;
    for (;;) {
        auto row = (*query)->next();
        if (!row)
            return platform::Unexpected(row.error());
        if (!*row)
            break;
        if (auto account = (*query)->text(u"AccountId"_s))
            accounts.append(*account);
    }
    return accounts;
}

platform::Expected<QHash<QString, ConvertWinAddress>, WindowsDatabaseError> WindowsAddresses::read()
{
    QStringList accountColumns = {u"AccountId"_s};
    if (const QString holder =
            addressColumns(m_sql, WindowsTable::account, WindowsAddressType::holder);
        !holder.isEmpty())
        accountColumns.append(holder);
    auto accounts = m_sql.prepare(u"SELECT "_s + accountColumns.join(u", "_s) + u" FROM "_s +
                                  windowsTableName(WindowsTable::account));
    if (!accounts)
        return platform::Unexpected(accounts.error());

    // A group without any column is left out, not written as an empty item of the list.
    QStringList paymentColumns;
    for (WindowsAddressType type : {WindowsAddressType::ben, WindowsAddressType::bank})
        if (const QString columns = addressColumns(m_sql, WindowsTable::payment, type);
            !columns.isEmpty())
            paymentColumns.append(columns);
    // Selected in any case, which keeps the column list from being empty when the table has no
    // address columns at all.
    paymentColumns.append(u"MandatorId"_s);
    auto payments =
        m_sql.prepare(u"SELECT "_s + paymentColumns.join(u", "_s) + u" FROM "_s +
                      windowsTableName(WindowsTable::payment) + u" WHERE MandatorId = ?"_s);
    if (!payments)
        return platform::Unexpected(payments.error());
    (*payments)->bindInt64(1, m_clientID);

    auto ownAccounts = clientAccounts(m_sql, m_clientID);
    if (!ownAccounts)
        return platform::Unexpected(ownAccounts.error());

    QHash<QString, ConvertWinAddress> map;
    WindowsQuery &accountRows = **accounts;
    for (;;) {
        auto row = accountRows.next();
        if (!row)
            return platform::Unexpected(row.error());
        if (!*row)
            break;
        // The account statement has no client condition, so the rows of other clients are dropped
        // here.
        if (!ownAccounts->contains(accountRows.text(u"AccountId"_s).value_or(QString())))
            continue;
        if (auto address =
                ConvertWinAddress::fromRow(accountRows, WindowsAddressType::holder, m_postalCodes))
            map.insert(address->stringValue(), *address);
    }
    WindowsQuery &paymentRows = **payments;
    for (;;) {
        auto row = paymentRows.next();
        if (!row)
            return platform::Unexpected(row.error());
        if (!*row)
            break;
        // insert replaces an entry with the same key: a payment address displaces an account
        // holder's, and ben, read second, displaces bank within a row.
        for (WindowsAddressType type : {WindowsAddressType::bank, WindowsAddressType::ben}) {
            auto address = ConvertWinAddress::fromRow(paymentRows, type, m_postalCodes);
            if (address && !address->stringValue().isEmpty())
                map.insert(address->stringValue(), *address);
        }
    }
    return map;
}

} // namespace tarnwick
