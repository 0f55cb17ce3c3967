/*
 * Creates a debit account in the object context for each identified account of one client in the
 * Windows database. read joins three sources: the account rows, the client's account identifiers
 * from WindowsAddresses, and a map from address text to the identifier of an address object, which
 * importedAddress searches. Each account is filled, given its address if one is found, then
 * validated, and is returned together with the errors.
 */
#include "windowsdebitaccounts.h"

#include "convertwinaddress.h"
#include "windowsaddresses.h"

#include <model/address.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <platform/store/objectcontext.h>
#include <rules/debitaccountviewmodel.h>
#include <yorvel/qzaccounttype.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

// Null when the key is unknown, when the context cannot supply the object, or when the object is
// not an Address.
Address *importedAddress(const QHash<QString, platform::ObjectId> &addresses, const QString &key,
                         platform::ObjectContext &context)
{
    const auto found = addresses.constFind(key);
    if (found == addresses.constEnd())
        return nullptr;
    auto object = context.existingObject(*found);
    return object ? dynamic_cast<Address *>(*object) : nullptr;
}

WindowsDebitAccounts::WindowsDebitAccounts(WindowsDatabase &sql, qint64 clientID,
                                           QHash<QString, platform::ObjectId> addresses)
    : m_sql(sql)
    , m_clientID(clientID)
    , m_addresses(std::move(addresses))
{}

platform::Expected<WindowsDebitAccounts::Result, WindowsDatabaseError>
WindowsDebitAccounts::read(platform::ObjectContext &context, const DebitAccountValidator &validator)
{
    QStringList columns = {u"AccountId, FibuAccountNo, Currency, Description, Number, BC"_s};
    if (const QString holder =
            addressColumns(m_sql, WindowsTable::account, WindowsAddressType::holder);
        !holder.isEmpty())
        columns.append(holder);
    auto query = m_sql.prepare(u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s +
                               windowsTableName(WindowsTable::account));
    if (!query)
        return platform::Unexpected(query.error());
    auto clientAccounts = WindowsAddresses::clientAccounts(m_sql, m_clientID);
    if (!clientAccounts)
        return platform::Unexpected(clientAccounts.error());

    Result result;
    WindowsQuery &row = **query;
    for (;;) {
        auto next = row.next();
        if (!next)
            return platform::Unexpected(next.error());
        if (!*next)
            break;
        // An account without identifier cannot be told apart from others: it is left out.
        const std::optional<QString> accountID = row.text(u"AccountId"_s);
        if (!accountID || !clientAccounts->contains(*accountID))
            continue;

        DebitAccount *account = DebitAccount::create(context);
        account->setAccountingDebitID(row.text(u"FibuAccountNo"_s));
        account->setCurrency(row.text(u"Currency"_s));
        account->setName(row.text(u"Description"_s));
        account->setNumber(row.text(u"Number"_s));
        account->setIsActive(true);
        // True for the first account kept, whatever rows were skipped before it.
        account->setIsDefault(result.isEmpty());
        // ISO 20022, the only format the Windows edition's accounts go on with.
        account->setRawFormat(qint32(DebitAccountFormat::iso));

        OldVersionDebitData *old = OldVersionDebitData::create(context);
        // Reads back the number set above, so this has to come after setNumber.
        old->setAccountID(account->number());
        old->setClearingID(row.text(u"BC"_s));
        old->setRawFormat(qint32(yorvel::QZAccountType::bank));
        account->setOldVersionData(old);

        const QString name = account->name().value_or(QString());
        // An account named "Lohn" gets "Lohn ${YEAR}-${MONTH}-${DAY}.txt"; the placeholders are
        // stored unresolved.
        account->setFileTemplate((name.isEmpty() ? u"Tarnwick"_s : name) +
                                 u" ${YEAR}-${MONTH}-${DAY}.txt"_s);

        // No provider is passed because only the display text is needed. The split into fields
        // does not change that text, so it equals the key that WindowsAddresses gives the same
        // row.
        if (const auto holder =
                ConvertWinAddress::fromRow(row, WindowsAddressType::holder, nullptr)) {
            // Without a match the account keeps the address it has.
            if (Address *address = importedAddress(m_addresses, holder->stringValue(), context)) {
                // The empty address the account came with would be left over.
                if (Address *empty = account->address())
                    context.deleteObject(empty);
                account->setAddress(address);
            }
        }

        DebitAccountValidator::Errors errors;
        {
            // Validation comes after the address is in place, so that the errors describe the
            // account as it is handed over.
            const DebitAccountViewModel model(account, &context);
            errors = validator.validate(model, DebitAccountValidator::all());
        }
        // An account with errors is returned too, but isDone is not set for it here.
        if (errors.empty())
            account->setIsDone(true);
        result.append({account, errors});
    }
    return result;
}

} // namespace tarnwick
