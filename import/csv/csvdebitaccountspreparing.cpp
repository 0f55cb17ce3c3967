#include "csvdebitaccountspreparing.h"

#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>

#include <QDebug>
#include <QList>

namespace tarnwick {

namespace {

struct AccountData {
    QString number;
    qint32 rawFormat = 0;
    std::optional<QString> name;
};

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
            accounts.append({number, format ? qint32(*format) : 0, account->name()});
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
