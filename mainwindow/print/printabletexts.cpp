/*
 * Builds the display texts for a payment's account, reference and creditor. Accounts and
 * references are stripped of whitespace and matched by shape alone, with no check digit verified;
 * what matches is regrouped, and what does not is returned exactly as stored, its own spacing
 * included.
 */
#include "printabletexts.h"

#include <model/address.h>
#include <model/addresstexts.h>
#include <model/basepayment.h>
#include <model/entityvalues.h>
#include <model/storedcodes.h>
#include <rules/ibanformatter.h>
#include <rules/paymentcheckvalues.h>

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
    // Four leading characters plus 11 to 30 more, so 15 to 34 in all once whitespace is gone.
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
        // Working from the right keeps the offsets still to come valid, since an insertion shifts
        // only what follows it. Twelve digits get spaces at 7 and then 2, giving groups of 2, 5
        // and 5; five digits start at offset 0 and get none.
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
    // Both sides are trimmed but case counts: a name differing from the title only in capitals is
    // still printed.
    if (const auto name = address->name();
        values::hasText(name) && name->trimmed() != payment.displayTitle().trimmed())
        parts.append(name->trimmed());
    QStringList street;
    // Either part may stand alone, so a missing street or number leaves no stray space.
    for (const std::optional<QString> &part : {address->street(), address->buildingNo()})
        if (values::hasText(part))
            street.append(part->trimmed());
    if (!street.isEmpty())
        parts.append(street.join(u' '));
    if (const QString place = address->codeAndCity().trimmed(); !place.isEmpty())
        parts.append(place);
    // A payment abroad names its creditor's country, whichever it is; any other kind names a
    // country other than Switzerland, which its postal code alone may not tell ("6900 Bregenz"
    // is also Lugano's code). A payment stored without it names the one its form finds.
    const qint32 viewType = payment.rawViewType();
    const bool abroad = viewType == rawValue(PaymentViewType::international) ||
                        viewType == rawValue(PaymentViewType::internationalCash);
    const std::optional<QString> code =
        abroad ? address->countryCode() : creditorCountryAsSaved(payment);
    // At home "CH" or " ch" adds nothing and "AT" adds its country, while abroad "CH" is named
    // too. A code without a display name is left out.
    if (code && (abroad || code->trimmed().compare(u"CH"_s, Qt::CaseInsensitive) != 0))
        if (const auto country = countryDisplayName(code->trimmed().toLower()))
            parts.append(*country);
    return parts.join(u", "_s);
}

} // namespace tarnwick
