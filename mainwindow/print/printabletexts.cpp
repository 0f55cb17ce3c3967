#include "printabletexts.h"

#include <model/address.h>
#include <model/addresstexts.h>
#include <model/basepayment.h>
#include <model/entityvalues.h>
#include <model/storedcodes.h>
#include <rules/ibanformatter.h>

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString compact(const QString &text)
{
    QString result = text;
    result.remove(QRegularExpression(u"\\s"_s));
    return result;
}

} // namespace

QString printableAccount(const QString &account)
{
    static const QRegularExpression iban(u"^[A-Za-z]{2}[0-9]{2}[A-Za-z0-9]{11,30}$"_s);
    const QString text = compact(account);
    return iban.match(text).hasMatch() ? groupIBAN(text) : account;
}

QString printableReference(const QString &reference)
{
    static const QRegularExpression digits(u"^[0-9]+$"_s);
    static const QRegularExpression creditorReference(u"^[Rr][Ff][0-9]{2}[A-Za-z0-9]{1,21}$"_s);
    const QString text = compact(reference);
    if (digits.match(text).hasMatch()) {
        QString grouped = text;
        for (qsizetype offset = grouped.size() - 5; offset > 0; offset -= 5)
            grouped.insert(offset, u' ');
        return grouped;
    }
    if (creditorReference.match(text).hasMatch())
        return groupIBAN(text);
    return reference;
}

QString printableCreditorDetails(const Payment &payment)
{
    const Address *address = payment.creditorAddress();
    if (!address)
        return {};
    QStringList parts;
    if (const auto name = address->name();
        values::hasText(name) && name->trimmed() != payment.displayTitle().trimmed())
        parts.append(name->trimmed());
    QStringList street;
    for (const std::optional<QString> &part : {address->street(), address->buildingNo()})
        if (values::hasText(part))
            street.append(part->trimmed());
    if (!street.isEmpty())
        parts.append(street.join(u' '));
    if (const QString place = address->codeAndCity().trimmed(); !place.isEmpty())
        parts.append(place);
    const qint32 viewType = payment.rawViewType();
    if (viewType == rawValue(PaymentViewType::international) ||
        viewType == rawValue(PaymentViewType::internationalCash))
        if (const auto code = address->countryCode())
            if (const auto country = countryDisplayName(code->toLower()))
                parts.append(*country);
    return parts.join(u", "_s);
}

} // namespace tarnwick
