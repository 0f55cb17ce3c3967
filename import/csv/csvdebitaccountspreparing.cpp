#include "csvdebitaccountspreparing.h"

#include <model/address.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>

#include <QDebug>
#include <QList>

namespace tarnwick {

namespace {

// The holder's address as the files write it: the judge of the lines reads it.
struct HolderData {
    std::optional<QString> name;
    std::optional<QString> street;
    std::optional<QString> buildingNo;
    std::optional<QString> postalCode;
    std::optional<QString> city;
    std::optional<QString> countryCode;
};

struct AccountData {
    QString number;
    qint32 rawFormat = 0;
    std::optional<QString> name;
    std::optional<HolderData> holder;
};

std::optional<HolderData> holderOf(const DebitAccount &account)
{
    const Address *address = account.address();
    if (!address)
        return std::nullopt;
    return HolderData{address->name(),       address->street(), address->buildingNo(),
                      address->postalCode(), address->city(),   address->countryCode()};
}

} // namespace

CSVDebitAccountsPreparing::CSVDebitAccountsPreparing(platform::ObjectContext &context,
                                                     platform::ObjectContext &documentContext)
    : m_context(context)
    , m_documentContext(documentContext)
{}

void CSVDebitAccountsPreparing::prepare()
{
    QList<AccountData> accounts;
    const auto fetched = m_documentContext.fetch(DebitAccount::fetchRequest());
    if (fetched) {
        for (platform::ManagedObject *object : *fetched) {
            const auto *account = dynamic_cast<DebitAccount *>(object);
            if (!account || !account->isDone())
                continue;
            const QString number = account->number().value_or(QString());
            if (number.isEmpty())
                continue;
            // Only the two known formats carry over; any other value stands for none.
            const auto format = debitAccountFormat(account->rawFormat());
            accounts.append(
                {number, format ? qint32(*format) : 0, account->name(), holderOf(*account)});
        }
    }
    m_context.performAndWait([this, &accounts] {
        for (const AccountData &data : accounts) {
            DebitAccount *copy = DebitAccount::create(m_context);
            if (!copy)
                continue;
            copy->setNumber(data.number);
            copy->setRawFormat(data.rawFormat);
            copy->setName(data.name);
            // The files name the holder as the one who orders; a line is judged with it.
            if (data.holder) {
                if (Address *holder = Address::insertNew(m_context)) {
                    holder->setName(data.holder->name);
                    holder->setStreet(data.holder->street);
                    holder->setBuildingNo(data.holder->buildingNo);
                    holder->setPostalCode(data.holder->postalCode);
                    holder->setCity(data.holder->city);
                    holder->setCountryCode(data.holder->countryCode);
                    copy->setAddress(holder);
                }
            }
            copy->setIsActive(true);
            copy->setIsDone(true);
        }
        if (m_context.hasChanges()) {
            if (const auto saved = m_context.save(); !saved)
                qWarning() << "The debit accounts of the CSV import were not saved:"
                           << saved.error().detail;
        }
    });
}

} // namespace tarnwick
