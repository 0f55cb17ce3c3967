#include "paymentcolumns.h"

#include <model/address.h>
#include <model/amounttexts.h>
#include <model/basepayment.h>
#include <model/dateformatters.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <platform/clock.h>
#include <resources/localizedstrings.h>
#include <rules/paymentcheckvalues.h>

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool isNew(const Payment &payment)
{
    static const platform::Predicate newPayments = Payment::predicate(SidebarGroup::payments);
    return newPayments.evaluate(&payment);
}

QString dateText(const std::optional<QDateTime> &date)
{
    return date ? mediumDateFormatter().string(*date) : QString();
}

QString amountText(const Payment &payment)
{
    const std::optional<platform::Decimal> amount = payment.amount();
    if (!amount)
        return {};
    // The cell shows the number as the payment's currency writes it, without the code, which
    // has its own column.
    const QString currency = payment.currency().value_or(QString());
    QString text = currencyCodeAmountText(*amount, currency);
    if (!currency.isEmpty())
        text.remove(currency);
    return text.trimmed();
}

} // namespace

const QList<PaymentColumn> &paymentColumns()
{
    using ID = TableLayoutColumnID;
    const auto column = [](ID id, const char *keyPart, int width, bool shown, const char *sortKey) {
        const QString part = QString::fromLatin1(keyPart);
        return PaymentColumn{
            id,    u"payments.headers."_s + part, u"payments.headers.popup."_s + part, width,
            shown, QString::fromLatin1(sortKey)};
    };
    static const QList<PaymentColumn> columns = {
        column(ID::date, "execution_date", 120, true, "executionDate"),
        column(ID::currency, "currency", 40, true, "currency"),
        column(ID::amount, "amount", 80, true, "amount"),
        column(ID::debitAccount, "debit_acc", 140, true, "debitAccount.name"),
        column(ID::debitNumber, "debit_num", 210, false, "debitAccount.number"),
        column(ID::addressName, "address_name", 140, true, "creditorAddress.name"),
        column(ID::accountID, "account", 210, false, "creditorAccountID"),
        column(ID::message, "message", 220, false, "message"),
        column(ID::accountingText, "accounting_text", 200, true, "accountingText"),
        column(ID::invoiceID, "invoice_id", 124, true, "invoiceID"),
        column(ID::invoiceDate, "invoice_date", 120, false, "invoiceDate"),
        column(ID::tags, "tags", 220, false, ""),
    };
    return columns;
}

std::optional<PaymentColumn> paymentColumn(const QString &identifier)
{
    const std::optional<TableLayoutColumnID> id = columnIDFromText(identifier);
    if (!id)
        return std::nullopt;
    return paymentColumns().at(static_cast<int>(*id));
}

QString popupTitle(const QString &columnIdentifier)
{
    const std::optional<PaymentColumn> column = paymentColumn(columnIdentifier);
    return column ? LocalizedStrings::lookup(column->popupKey) : QString();
}

bool isKnownSortKey(const QString &key)
{
    return !key.isEmpty() &&
           std::any_of(paymentColumns().cbegin(), paymentColumns().cend(),
                       [&key](const PaymentColumn &column) { return column.sortKey == key; });
}

QString columnText(const Payment &payment, TableLayoutColumnID column)
{
    using ID = TableLayoutColumnID;
    switch (column) {
    case ID::date:
        return dateText(payment.executionDate());
    case ID::currency:
        return payment.currency().value_or(QString());
    case ID::amount:
        return amountText(payment);
    case ID::debitAccount:
        return payment.debitAccount() ? payment.debitAccount()->name().value_or(QString())
                                      : QString();
    case ID::debitNumber:
        return payment.debitAccount() ? payment.debitAccount()->displayNumber() : QString();
    case ID::addressName:
        return displayCreditorName(payment);
    case ID::accountID:
        return payment.creditorAccountID().value_or(QString());
    case ID::message:
        return displayMessage(payment);
    case ID::accountingText:
        return payment.accountingText() ? payment.displayAccountingText() : QString();
    case ID::invoiceID:
        return payment.invoiceID().value_or(QString());
    case ID::invoiceDate:
        return dateText(payment.invoiceDate());
    case ID::tags:
        return displayTags(payment);
    }
    return {};
}

QString displayCreditorName(const Payment &payment)
{
    const Address *address = payment.creditorAddress();
    return address ? address->name().value_or(QString()) : QString();
}

QString displayMessage(const Payment &payment)
{
    QString message = payment.message().value_or(QString());
    message.replace(u'\n', u' ');
    return message;
}

QString displayTags(const Payment &payment)
{
    QStringList texts;
    for (const Tag *tag : payment.tags()) {
        if (const std::optional<QString> text = tag->stringValue())
            texts.append(*text);
    }
    std::sort(texts.begin(), texts.end());
    return texts.join(u", "_s);
}

bool isExecutionDateValid(const Payment &payment)
{
    if (!isNew(payment))
        return true;
    const std::optional<QDateTime> date = payment.executionDate();
    // Today counts even when its hour has passed.
    return date && date->toLocalTime().date() >= platform::Clock::now().toLocalTime().date();
}

bool isDebitAccountValid(const Payment &payment)
{
    if (!isNew(payment))
        return true;
    const DebitAccount *account = payment.debitAccount();
    return account && account->isActive();
}

QString statusImageName(const Payment &payment)
{
    switch (payment.listGroup()) {
    case SidebarGroup::sent:
        return u"ArchivedPayment"_s;
    case SidebarGroup::trash:
        return {};
    case SidebarGroup::payments:
        break;
    }
    // A payment an earlier build stored without its creditor's country is judged as the order
    // step and its form judge it: ready where its form finds the country.
    const bool ready = isExecutionDateValid(payment) && isDebitAccountValid(payment) &&
                       payment.isDone() && !needsCreditorCountry(payment);
    return ready ? u"NewPayment"_s : u"Invalid"_s;
}

} // namespace tarnwick
