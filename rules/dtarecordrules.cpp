#include "dtarecordrules.h"

#include "bankpaymentrules.h"
#include "iso20022rules.h"
#include "paymenttext.h"

#include <model/address.h>
#include <model/addresstexts.h>
#include <model/storedcodes.h>

#include <algorithm>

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

bool dtaCarriesReference(PaymentKind kind, const QString &creditorAccount, const QString &reference)
{
    if (BankPaymentRules::isQRIBAN(creditorAccount))
        return false;
    const QString written = writtenReference(reference);
    return kind != PaymentKind::iban || written.isEmpty() || written.startsWith(u"RF"_s);
}

QString writtenReference(const QString &reference)
{
    QString written = sanitizedPaymentText(reference).toUpper();
    written.remove(u' ');
    return written;
}

QString isrReferenceDigits(const QString &participant, const QString &reference)
{
    constexpr qsizetype esrReferenceLength = 27;
    const QString written = writtenReference(reference);
    const QString number = writtenReference(participant);
    const bool isShortParticipant =
        number.size() == 5 &&
        std::all_of(number.cbegin(), number.cend(), [](QChar c) { return c.isDigit(); });
    if (isShortParticipant)
        return written;
    return written.rightJustified(esrReferenceLength, u'0');
}

QString dtaReferenceLine(DTARecordType type, PaymentKind kind, const QString &reference,
                         bool hasCreditorAgentID)
{
    const QString written = writtenReference(reference);
    if (written.isEmpty() || kind == PaymentKind::isr)
        return {};
    if (type == DTARecordType::ta827 && kind == PaymentKind::is1 && hasCreditorAgentID &&
        !written.startsWith(u"RF"_s))
        return {};
    return written;
}

QString dtaMessageWithReference(const QString &referenceLine, const QString &message)
{
    if (referenceLine.isEmpty())
        return message;
    return message.isEmpty() ? referenceLine : referenceLine + u'\n' + message;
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

bool dtaMessageFits(const QString &message, DTAMessageShape shape)
{
    return dtaWrappedMessageLines(message, shape.width).size() <= shape.lineCount;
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

namespace {

// A DTA record has no field for the country: a Swiss bank reads a postal code alone as one of
// its own postal directory, Switzerland's or Liechtenstein's. So only a "CH-" or "FL-" the user
// wrote before the code of an address stored in that very country goes, which tells the bank
// nothing more; any other country before the code is the only place the record names it, and
// stays.
std::optional<QString> dtaPostalCode(const Address &address)
{
    const std::optional<QString> postalCode = address.postalCode();
    const QString country = address.countryCode().value_or(QString()).trimmed().toUpper();
    if (!postalCode || (country != u"CH"_s && country != u"LI"_s))
        return postalCode;
    return postalCodeWithoutCountry(*postalCode, country);
}

} // namespace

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
    texts.town = sanitizedPaymentText(codeAndCity(dtaPostalCode(*address), address->city()));
    return texts;
}

std::optional<DTA836BankLines> dta836BankLines(bool isBIC, const Address *bank)
{
    if (isBIC || !bank)
        return std::nullopt;
    const DTAAddressTexts texts = dtaAddressTexts(bank);
    if (texts.name.isEmpty() && texts.street.isEmpty() && texts.town.isEmpty())
        return std::nullopt;
    return DTA836BankLines{texts.name, texts.town.isEmpty() ? texts.street : texts.town};
}

} // namespace tarnwick
