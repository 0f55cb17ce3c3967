#include "dtarecordrules.h"

#include "paymenttext.h"

#include <model/address.h>
#include <model/storedcodes.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::Expected<DTARecordType, DTASerializationError>
dtaRecordType(PaymentKind kind, const QString &currency, const std::function<bool()> &isValidIBAN,
              bool hasCreditorAgentAddress)
{
    const QString code = currency.toLower();
    const bool isFrancs = code == u"chf"_s;
    switch (kind) {
    case PaymentKind::isr:
        return isFrancs ? DTARecordType::ta826 : DTARecordType::ta830;
    case PaymentKind::is1:
        return isFrancs ? DTARecordType::ta827 : DTARecordType::ta830;
    case PaymentKind::iban:
        if (isValidIBAN())
            return DTARecordType::ta836;
        if (isFrancs)
            return DTARecordType::ta827;
        if (code == u"eur"_s)
            return DTARecordType::ta830;
        return platform::Unexpected(DTASerializationError::incorrectCurrency);
    case PaymentKind::foreignCurrency:
        if (isFrancs || code == u"eur"_s || code.isEmpty())
            return platform::Unexpected(DTASerializationError::incorrectCurrency);
        return hasCreditorAgentAddress && isValidIBAN() ? DTARecordType::ta836
                                                        : DTARecordType::ta830;
    case PaymentKind::foreignSEPA:
    case PaymentKind::is2:
        return DTARecordType::ta836;
    case PaymentKind::foreign:
        return isValidIBAN() ? DTARecordType::ta836 : DTARecordType::ta830;
    case PaymentKind::domesticPostal:
    case PaymentKind::bankCheque:
        return platform::Unexpected(DTASerializationError::incorrectType);
    }
    return platform::Unexpected(DTASerializationError::incorrectType);
}

std::optional<DTAMessageShape> dtaMessageShape(DTARecordType type)
{
    switch (type) {
    case DTARecordType::ta826:
        return std::nullopt;
    case DTARecordType::ta827:
        return dta827MessageShape;
    case DTARecordType::ta830:
        return dta830MessageShape;
    case DTARecordType::ta836:
        return dta836MessageShape;
    }
    return std::nullopt;
}

qsizetype dtaAccountingTextWidth(DTARecordType type)
{
    switch (type) {
    case DTARecordType::ta826:
        return 46;
    case DTARecordType::ta827:
        return 30;
    case DTARecordType::ta830:
        return 18;
    case DTARecordType::ta836:
        return 9;
    }
    return 0;
}

std::optional<qsizetype> dtaClearingWidth(DTARecordType type)
{
    switch (type) {
    case DTARecordType::ta826:
        return std::nullopt;
    case DTARecordType::ta827:
        return 12;
    case DTARecordType::ta830:
        return 21;
    case DTARecordType::ta836:
        return 70;
    }
    return std::nullopt;
}

qsizetype dtaAddressWidth(DTARecordType type)
{
    switch (type) {
    case DTARecordType::ta826:
        return 20;
    case DTARecordType::ta827:
    case DTARecordType::ta830:
        return 24;
    case DTARecordType::ta836:
        return 35;
    }
    return 0;
}

DTAAddressTexts dtaAddressTexts(const Address *address)
{
    DTAAddressTexts texts;
    if (!address)
        return texts;
    texts.name = sanitizedPaymentText(address->name().value_or(QString()));
    const QString streetName = sanitizedPaymentText(address->street().value_or(QString()));
    const QString building = sanitizedPaymentText(address->buildingNo().value_or(QString()));
    if (!streetName.isEmpty() && !building.isEmpty())
        texts.street = streetName + u' ' + building;
    else
        texts.street = streetName.isEmpty() ? building : streetName;
    texts.town = sanitizedPaymentText(address->codeAndCity());
    return texts;
}

QStringList dtaWrappedMessageLines(const QString &message, qsizetype width)
{
    QStringList lines;
    for (const QString &line : message.split(u'\n')) {
        const QString text = sanitizedPaymentText(line);
        if (text.isEmpty()) {
            lines.append(QString());
            continue;
        }
        for (qsizetype start = 0; start < text.size(); start += width)
            lines.append(text.mid(start, width));
    }
    // Empty lines at the end carry nothing.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace tarnwick
