#include "basepayment.h"

#include "address.h"
#include "addresstexts.h"
#include "amounttexts.h"
#include "dateformatters.h"
#include "entityvalues.h"
#include "sharedsearchtexts.h"

#include <model/accountingtexttransformer.h>
#include <platform/clock.h>

#include <QStringList>
#include <QVarLengthArray>

using namespace Qt::StringLiterals;

namespace tarnwick {

// The texts windows, print templates and the search read from a payment. They follow the
// current locale and are worked out anew on every read.

namespace {

QDateTime accountingDate(const Payment &payment)
{
    return payment.executionDate().value_or(platform::Clock::now());
}

} // namespace

QString Payment::displayAccountingText() const
{
    const std::optional<QString> text = accountingText();
    if (!text)
        return {};
    return AccountingTextTransformer::expandWildcards(*text, accountingDate(*this));
}

QString Payment::relativeAccountingText() const
{
    return AccountingTextTransformer::expandWildcards(accountingText().value_or(QString()),
                                                      accountingDate(*this));
}

QString Payment::displayAmount() const
{
    return currencyCodeAmountText(amount().value_or(platform::Decimal(0)),
                                  currency().value_or(QString()));
}

QString Payment::amountText() const
{
    return accountingAmountText(amount().value_or(platform::Decimal(0)),
                                currency().value_or(QString()));
}

QString Payment::displayCreditor() const
{
    const Address *address = creditorAddress();
    QString text = (address ? address->name().value_or(QString()) : QString()) + u", "_s +
                   (address ? address->codeAndCity() : QString());
    const qint32 viewType = rawViewType();
    if (viewType == rawValue(PaymentViewType::international) ||
        viewType == rawValue(PaymentViewType::internationalCash)) {
        // The space stands even when no country name follows.
        text += u' ';
        if (address) {
            if (const auto code = address->countryCode())
                text += countryDisplayName(code->toLower()).value_or(QString());
        }
    }
    return text;
}

QString Payment::invoiceInfo() const
{
    const std::optional<QString> number = invoiceID();
    const std::optional<QDateTime> date = invoiceDate();
    if (date && values::hasText(number))
        return *number + u" / "_s + mediumDateFormatter().string(*date);
    if (values::hasText(number))
        return *number;
    if (date)
        return mediumDateFormatter().string(*date);
    return {};
}

QString Payment::invoiceNo() const
{
    const std::optional<QString> number = invoiceID();
    return values::hasText(number) ? *number : QString();
}

void Payment::generateSearchString()
{
    SharedSearchTexts shared;
    generateSearchString(shared);
}

void Payment::generateSearchString(SharedSearchTexts &shared)
{
    const std::optional<QDateTime> date = executionDate();
    const QString dateText = shared.dateText(date);
    if (searchDateString() != dateText)
        setSearchDateString(dateText);

    // The accounting text, then the other parts, each after a space; put together at their
    // exact length, so that the text kept until the save holds no spare room.
    QVarLengthArray<QString, 8> parts;
    parts.append(AccountingTextTransformer::expandWildcards(accountingText().value_or(QString()),
                                                            date.value_or(platform::Clock::now())));
    const std::optional<QString> code = currency();
    for (const std::optional<QString> &part :
         {invoiceID(), creditorAccountID(), creditorAgentID(), creditorAgentAccountID(), code}) {
        if (part)
            parts.append(*part);
    }
    // An absent amount still leaves its (empty) place; one that cannot be written leaves none.
    if (const std::optional<platform::Decimal> value = amount()) {
        QString amountText = shared.amountText(*value, code.value_or(QString()));
        if (!amountText.isEmpty())
            parts.append(std::move(amountText));
    } else {
        parts.append(QString());
    }
    qsizetype length = parts.size() - 1;
    for (const QString &part : parts)
        length += part.size();
    // Nothing to write stays a null text, as joining the parts made it.
    QString text;
    if (length > 0)
        text.reserve(length);
    for (const QString &part : parts) {
        if (&part != &parts.front())
            text += u' ';
        text += part;
    }
    if (searchString() != text)
        setSearchString(text);
}

} // namespace tarnwick
