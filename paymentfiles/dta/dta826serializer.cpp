#include "dta826serializer.h"

#include "dtafields.h"

#include <model/basepayment.h>
#include <model/storedcodes.h>
#include <rules/paymenttext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::Expected<QString, DTASerializationError> DTA826Serializer::serialize() const
{
    auto record = segment01(12, DTAValueDate::blank);
    if (!record)
        return record;
    if (!dtaAddressFits(debitAddress(), 20) ||
        !dtaAddressFits(payment().displayCreditorAddress(), 20))
        return platform::Unexpected(Error::addressTooLong);

    *record += u"02"_s + debitAddressLines(DTABlankLine::included, 20) +
               accountingText(DTARecordType::ta826);

    // An orange slip in favour of another beneficiary names the slip's participant number as
    // the creditor agent's account.
    QString participant = payment().clearCreditorAgentAccountID().value_or(QString());
    if (payment().rawType() != rawValue(PaymentKind::isr) || participant.isEmpty())
        participant = payment().clearCreditorAccountID().value_or(QString());
    const auto reference = dtaESRReference(payment());
    if (!reference)
        return platform::Unexpected(reference.error());
    *record += u"03/C/"_s + dtaPostAccountNumber(sanitizedPaymentText(participant)) +
               dtaAddressLines(payment().displayCreditorAddress(), DTABlankLine::included, 20) +
               *reference + fittedText(QString(), 7);
    return record;
}

QString DTA826Serializer::transactionType() const
{
    return u"826"_s;
}

QString DTA826Serializer::processingDate() const
{
    return executionDateText();
}

} // namespace tarnwick
