#include "oldtonewdebitaccountserialization.h"

#include "oldtonewaddressserialization.h"
#include "oldtonewutils.h"

#include <model/address.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <model/wildcardtoken.h>
#include <platform/store/objectcontext.h>
#include <rules/debitaccountviewmodel.h>
#include <yorvel/debitaccount.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

OldToNewDebitAccountSerialization::OldToNewDebitAccountSerialization(
    platform::ObjectContext &context, std::shared_ptr<const DebitAccountValidator> validator)
    : m_context(context)
    , m_validator(std::move(validator))
{}

QString OldToNewDebitAccountSerialization::fileTemplate(const std::optional<QString> &exportPrefix)
{
    QString result = exportPrefix.value_or(QString());
    const QList<std::pair<QString, QString>> placeholders{
        {u"%y"_s, WildcardToken::year().stringValue},
        {u"%Y"_s, WildcardToken::year().stringValue},
        {u"%m"_s, WildcardToken::month().stringValue},
        {u"%b"_s, WildcardToken::month().stringValue},
        {u"%B"_s, WildcardToken::month().stringValue},
        {u"%d"_s, WildcardToken::day().stringValue},
        {u"%e"_s, WildcardToken::day().stringValue},
    };
    for (const auto &[placeholder, wildcard] : placeholders)
        result.replace(placeholder, wildcard, Qt::CaseSensitive);
    if (result.isEmpty())
        return result;
    QString fileName = result.mid(result.lastIndexOf(u'/') + 1);
    // After a date wildcard a dot separates parts of the date, not an extension: taking
    // "${YEAR}" for one would make the files of different years share one name.
    if (const qsizetype dot = fileName.lastIndexOf(u'.');
        dot >= 0 && !QStringView(fileName).mid(dot).contains(u"${"))
        fileName.truncate(dot);
    return fileName + u".xml"_s;
}

OldToNewDebitAccountSerialization::Result
OldToNewDebitAccountSerialization::convert(const yorvel::DebitAccount &old) const
{
    DebitAccount *account = DebitAccount::create(m_context);
    account->setName(old.title());
    account->setEbankingBrowser(old.webBrowser());
    const std::optional<QUrl> loginURL = old.loginURL();
    account->setEbankingURL(loginURL && !loginURL->isEmpty()
                                ? std::optional<QString>(loginURL->toString())
                                : std::nullopt);
    account->setAccountingDebitID(old.accountingNo());

    OldVersionDebitData *oldData = OldVersionDebitData::create(m_context);
    oldData->setAccountID(old.accountIdString());
    oldData->setClearingID(old.clearingIdString());
    oldData->setRawFormat(qint32(old.type()));
    oldData->setExportTemplate(old.exportPrefix());
    account->setOldVersionData(oldData);

    copyInformation(*account, old);
    if (const yorvel::AccountIdPointer id = old.accountId(); id && id->isSwissIBAN())
        account->setNumber(old.accountIdString());
    account->setCurrency(old.currency() ? std::optional<QString>(old.currency()->toUpper())
                                        : std::nullopt);
    account->setIsDefault(old.isDefault());
    account->setStorageLocation(old.exportPath());
    account->setIsActive(old.active());
    account->setFileTemplate(fileTemplate(old.exportPrefix()));
    account->setRawFormat(qint32(DebitAccountFormat::iso));
    if (const std::optional<yorvel::Address> owner = old.owner()) {
        Address *empty = account->address();
        account->setAddress(OldToNewAddressSerialization(m_context).convert(*owner));
        if (empty)
            m_context.deleteObject(empty);
    }

    const DebitAccountViewModel model(account, &m_context);
    DebitAccountValidator::Errors problems =
        m_validator->validate(model, DebitAccountValidator::all());
    if (problems.empty())
        account->setIsDone(true);
    return {account, std::move(problems)};
}

} // namespace tarnwick
