// The members of DebitAccount that need the rules around the entity: creation, the clearing
// number, display and scripting forms, the postal-bank question.
#include <model/debitaccount.h>

#include <rules/debitaccountibanvalidator.h>
#include <model/entityinfo.h>
#include <rules/iid.h>

#include <model/address.h>
#include <platform/standardfolders.h>
#include <platform/store/objectcontext.h>
#include <rules/ibanformatter.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

DebitAccount *DebitAccount::create(platform::ObjectContext &context)
{
    auto *account = context.insert<DebitAccount>(entityName.toString());
    Q_ASSERT(account);
    account->setAddress(Address::insertNew(context));
    account->setInfo(EntityInfo::create(context));
    // The documents folder exists in every home once made; a desktop folder often does not, and
    // a missing folder would stop the account's set-up until another one is chosen.
    account->setStorageLocation(platform::StandardFolders::madeDocuments().value_or(QString()));
    return account;
}

std::optional<QString> DebitAccount::iid() const
{
    const std::optional<QString> accountNumber = number();
    if (!accountNumber)
        return std::nullopt;
    return tarnwick::iid(*accountNumber);
}

QString DebitAccount::displayNumber() const
{
    return groupIBAN(number().value_or(QString()));
}

Address *DebitAccount::scriptingAddress()
{
    Address *accountAddress = address();
    if (!accountAddress)
        return nullptr;
    accountAddress->setObjectSpecifierBuilder(
        propertySpecifierBuilder(*this, u"scriptingAddress"_s, Address::scriptingClass.toString()));
    return accountAddress;
}

bool DebitAccount::isPostFinanceAccount(platform::ObjectContext &masterData) const
{
    const std::optional<QString> clearingID = iid();
    const std::optional<qint32> bankNumber =
        clearingID ? clearingNumber(*clearingID) : std::nullopt;
    if (!bankNumber)
        return false;
    const auto bank = findBank(*bankNumber, masterData);
    return bank && *bank && (*bank)->isPostFinance;
}

} // namespace tarnwick
