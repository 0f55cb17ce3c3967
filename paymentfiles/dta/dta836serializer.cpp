#include "dta836serializer.h"

#include "dtafields.h"

#include <model/basepayment.h>
#include <rules/ibanvalidator.h>
#include <rules/paymenttext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString chargesDigit(std::optional<ChargeBearer> bearer)
{
    if (!bearer)
        return u"0"_s;
    switch (*bearer) {
    case ChargeBearer::debt:
        return u"0"_s;
    case ChargeBearer::cred:
        return u"1"_s;
    case ChargeBearer::shar:
        return u"2"_s;
    case ChargeBearer::slev:
        return u"3"_s;
    }
    return u"0"_s;
}

} // namespace

platform::Expected<QString, DTASerializationError> DTA836Serializer::serialize() const
{
    auto record = segment01(15, DTAValueDate::written);
    if (!record)
        return record;
    const QString blanks21 = fittedText(QString(), 21);
    if (!dtaAddressFits(debitAddress(), 35) || !dtaAddressFits(payment().creditorAddress(), 35))
        return platform::Unexpected(Error::addressTooLong);

    const std::optional<QString> creditorAccount = payment().clearCreditorAccountID();
    if (!creditorAccount)
        return platform::Unexpected(Error::debitAccountIncorrect);
    const QString iban = accountText(*creditorAccount);
    // A Swiss or Liechtenstein IBAN names its bank itself.
    const bool ibanNamesBank = ibanValidator({u"CH"_s, u"LI"_s}).isValid(iban);
    const bool byBIC = isBIC.value_or(payment().isCreditorAgentBIC());
    const QString identifier =
        sanitizedPaymentText(payment().clearCreditorAgentID().value_or(QString()));
    const qsizetype bankWidth = *dtaClearingWidth(DTARecordType::ta836);
    // "A" says a BIC stands in the bank's field, and where one was typed it stands there, also
    // beside an IBAN that names its bank itself. Without one the field is the bank's address
    // ("D"), left blank where the IBAN names the bank.
    const bool writesBIC = byBIC && !identifier.isEmpty();
    QString bank;
    if (writesBIC) {
        if (identifier.size() > bankWidth)
            return platform::Unexpected(Error::clearingNumberTooLong);
        bank = identifier;
    } else if (!ibanNamesBank) {
        // A bank given by name and address is written so, in two lines; one given by its
        // identifier alone, by that. Neither is cut: it would name another bank, or none.
        if (const auto lines = dta836BankLines(byBIC, payment().creditorAgentAddress())) {
            if (lines->name.size() > dta836BankLineWidth ||
                lines->place.size() > dta836BankLineWidth)
                return platform::Unexpected(Error::addressTooLong);
            bank = fittedText(lines->name, dta836BankLineWidth) +
                   fittedText(lines->place, dta836BankLineWidth);
        } else {
            if (identifier.size() > bankWidth)
                return platform::Unexpected(Error::clearingNumberTooLong);
            bank = identifier;
        }
    }

    *record += u"02"_s + fittedText(QString(), 12) + debitAddressLines(DTABlankLine::omitted, 35) +
               accountingText(DTARecordType::ta836);

    *record += u"03"_s + (writesBIC ? u"A"_s : u"D"_s) + fittedText(bank, bankWidth) +
               fittedText(iban, 34) + blanks21;

    *record += u"04"_s + dtaAddressLines(payment().creditorAddress(), DTABlankLine::omitted, 35) +
               blanks21;

    const QString ownMessage = (message ? message : payment().message()).value_or(QString());
    // The structured form holds one reference of 20 characters and nothing else. A payment
    // without such a reference, or with a message beside it, writes its reference as the first
    // line of its message in free text, so that neither is lost.
    const QString reference = writtenReference(payment().referenceNumber().value_or(QString()));
    const bool unstructured = (formCode.value_or(payment().formCode()) & 1) != 0 ||
                              reference.isEmpty() || reference.size() > 20 ||
                              !sanitizedPaymentText(ownMessage).isEmpty();
    *record += u"05"_s;
    if (unstructured) {
        const QString reason =
            dtaMessageWithReference(referenceLine(DTARecordType::ta836), ownMessage);
        if (!dtaMessageFits(reason, dta836MessageShape))
            return platform::Unexpected(Error::messageTooLong);
        *record += u"U"_s +
                   dtaMessageLines(reason, dta836MessageShape.lineCount, dta836MessageShape.width);
    } else {
        *record += u"I"_s + fittedText(reference, 20) + fittedText(QString(), 85);
    }
    const std::optional<ChargeBearer> charges =
        bearer ? bearer : fromRawValue<ChargeBearer>(payment().rawChargeBearer());
    *record += chargesDigit(charges) + fittedText(QString(), 19);
    return record;
}

QString DTA836Serializer::transactionType() const
{
    return u"836"_s;
}

QString DTA836Serializer::paymentType() const
{
    return payment().isSalaryPayment() && !isForeignCurrency() ? u"1"_s : u"0"_s;
}

} // namespace tarnwick
