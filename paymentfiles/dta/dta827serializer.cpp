#include "dta827serializer.h"

#include "dtafields.h"

#include <model/basepayment.h>
#include <rules/paymenttext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr qsizetype accountWidth = 27;

QString sanitized(const std::optional<QString> &text)
{
    return sanitizedPaymentText(text.value_or(QString()));
}

// The field takes a postal account in its nine digits. Anything else (a bank account, an IBAN,
// a number whose check digit fails, nothing at all) would go out as nine zeros, a payment to
// no one the user named: it is refused.
platform::Expected<QString, DTASerializationError>
postAccountField(const std::optional<QString> &account)
{
    if (const std::optional<QString> digits = dtaExactPostAccountNumber(sanitized(account)))
        return *digits;
    return platform::Unexpected(DTASerializationError::creditorAccountTooLong);
}

} // namespace

DTA827Serializer::DTA827Serializer(PaymentData paymentData)
    : BaseDTASerializer(std::move(paymentData))
    , addressMaker([](const Address *address) {
        return dtaAddressLines(address, DTABlankLine::included, 24);
    })
{}

platform::Expected<QString, DTASerializationError> DTA827Serializer::serialize() const
{
    auto record = segment01(12, DTAValueDate::blank);
    if (!record)
        return record;
    // A clearing number cut to its field would name another bank, or none.
    if (sanitized(payment().clearCreditorAgentID()).size() >
        *dtaClearingWidth(DTARecordType::ta827))
        return platform::Unexpected(Error::clearingNumberTooLong);
    if (!dtaAddressFits(debitAddress(), 24) || !dtaAddressFits(payment().creditorAddress(), 24) ||
        !dtaAddressFits(payment().creditorAgentAddress(), 24))
        return platform::Unexpected(Error::addressTooLong);
    // A reference the record has no field for goes first among the message lines.
    const QString reference = referenceLine(DTARecordType::ta827);
    const std::optional<QString> ownMessage = payment().message();
    const QString message = dtaMessageWithReference(reference, ownMessage.value_or(QString()));
    if (!dtaMessageFits(message, dta827MessageShape))
        return platform::Unexpected(Error::messageTooLong);

    *record += u"02"_s + addressMaker(debitAddress()) + accountingText(DTARecordType::ta827);

    const auto beneficiary = segment03();
    if (!beneficiary)
        return platform::Unexpected(beneficiary.error());
    *record += *beneficiary;

    // An empty message still writes the segment, with four blank lines.
    if (ownMessage || !reference.isEmpty())
        *record +=
            u"04"_s +
            dtaMessageLines(message, dta827MessageShape.lineCount, dta827MessageShape.width) +
            fittedText(QString(), 14);

    const auto endBeneficiary = segment05();
    if (!endBeneficiary)
        return platform::Unexpected(endBeneficiary.error());
    *record += *endBeneficiary;
    return record;
}

QString DTA827Serializer::transactionType() const
{
    return u"827"_s;
}

QString DTA827Serializer::paymentType() const
{
    return payment().isSalaryPayment() ? u"1"_s : u"0"_s;
}

QString DTA827Serializer::processingDate() const
{
    return executionDateText();
}

QString DTA827Serializer::beneficiaryClearing() const
{
    return fittedText(sanitized(payment().clearCreditorAgentID()),
                      *dtaClearingWidth(DTARecordType::ta827));
}

platform::Expected<QString, DTASerializationError> DTA827Serializer::segment03() const
{
    return QString();
}

platform::Expected<QString, DTASerializationError> DTA827Serializer::segment05() const
{
    return QString();
}

platform::Expected<QString, DTASerializationError> DTA827BzSerializer::segment03() const
{
    const QString account = sanitized(payment().clearCreditorAccountID());
    if (account.size() > accountWidth)
        return platform::Unexpected(Error::creditorAccountTooLong);
    return u"03/C/"_s + fittedText(account, accountWidth) +
           addressMaker(payment().creditorAddress());
}

bool DTA827PzSerializer::hasIntermediaryAddress() const
{
    return sanitized(payment().clearCreditorAgentID()).isEmpty() &&
           payment().isCreditorAgentAddressNotNil();
}

platform::Expected<QString, DTASerializationError> DTA827PzSerializer::segment03() const
{
    const QString agent = sanitized(payment().clearCreditorAgentID());
    QString account;
    const Address *address = payment().creditorAddress();
    // The ESR reference beside a clearing number has this field; any other reference is the
    // first line of the message.
    if (!agent.isEmpty() && !sanitized(payment().referenceNumber()).isEmpty() &&
        referenceLine(DTARecordType::ta827).isEmpty()) {
        const auto reference = dtaESRReference(payment());
        if (!reference)
            return platform::Unexpected(reference.error());
        account = *reference;
    } else if (!agent.isEmpty()) {
        account = sanitized(payment().clearCreditorAccountID());
    } else {
        const bool throughIntermediary = payment().isCreditorAgentAddressNotNil();
        const auto postAccount =
            postAccountField(throughIntermediary ? payment().clearCreditorAgentAccountID()
                                                 : payment().clearCreditorAccountID());
        if (!postAccount)
            return platform::Unexpected(postAccount.error());
        account = *postAccount;
        if (throughIntermediary)
            address = payment().creditorAgentAddress();
    }
    if (account.size() > accountWidth)
        return platform::Unexpected(Error::creditorAccountTooLong);
    return u"03/C/"_s + fittedText(account, accountWidth) + addressMaker(address);
}

platform::Expected<QString, DTASerializationError> DTA827PzSerializer::segment05() const
{
    if (!hasIntermediaryAddress())
        return QString();
    QString account;
    // An end beneficiary without account is written so, with blanks.
    if (!sanitized(payment().clearCreditorAccountID()).isEmpty()) {
        const auto postAccount = postAccountField(payment().clearCreditorAccountID());
        if (!postAccount)
            return platform::Unexpected(postAccount.error());
        account = *postAccount;
    }
    return u"05/C/"_s + fittedText(account, accountWidth) +
           addressMaker(payment().creditorAddress());
}

} // namespace tarnwick
