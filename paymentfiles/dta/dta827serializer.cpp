#include "dta827serializer.h"

#include "dtafields.h"

#include <model/basepayment.h>
#include <paymentfiles/iso20022/paymenttext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr qsizetype accountWidth = 27;

QString sanitized(const std::optional<QString> &text)
{
    return sanitizedPaymentText(text.value_or(QString()));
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
    if (!dtaMessageFits(payment().message().value_or(QString()), dta827MessageShape))
        return platform::Unexpected(Error::messageTooLong);

    *record += u"02"_s + addressMaker(debitAddress()) + accountingText(DTARecordType::ta827);

    const auto beneficiary = segment03();
    if (!beneficiary)
        return platform::Unexpected(beneficiary.error());
    *record += *beneficiary;

    // An empty message still writes the segment, with four blank lines.
    if (const std::optional<QString> message = payment().message())
        *record +=
            u"04"_s +
            dtaMessageLines(*message, dta827MessageShape.lineCount, dta827MessageShape.width) +
            fittedText(QString(), 14);

    *record += segment05();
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

QString DTA827Serializer::segment05() const
{
    return {};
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
    if (!agent.isEmpty() && !sanitized(payment().referenceNumber()).isEmpty()) {
        const auto reference = dtaESRReference(payment());
        if (!reference)
            return platform::Unexpected(reference.error());
        account = *reference;
    } else if (!agent.isEmpty()) {
        account = sanitized(payment().clearCreditorAccountID());
    } else if (payment().isCreditorAgentAddressNotNil()) {
        account = dtaPostAccountNumber(sanitized(payment().clearCreditorAgentAccountID()));
        address = payment().creditorAgentAddress();
    } else {
        account = dtaPostAccountNumber(sanitized(payment().clearCreditorAccountID()));
    }
    if (account.size() > accountWidth)
        return platform::Unexpected(Error::creditorAccountTooLong);
    return u"03/C/"_s + fittedText(account, accountWidth) + addressMaker(address);
}

QString DTA827PzSerializer::segment05() const
{
    if (!hasIntermediaryAddress())
        return {};
    const std::optional<QString> creditorAccount = payment().clearCreditorAccountID();
    const QString account =
        creditorAccount ? dtaPostAccountNumber(sanitizedPaymentText(*creditorAccount)) : QString();
    return u"05/C/"_s + fittedText(account, accountWidth) +
           addressMaker(payment().creditorAddress());
}

} // namespace tarnwick
