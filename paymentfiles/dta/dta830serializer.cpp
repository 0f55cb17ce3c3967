#include "dta830serializer.h"

#include "dtafields.h"

#include <model/basepayment.h>
#include <model/storedcodes.h>
#include <rules/paymenttext.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The instruction of segment 06 for a charge rule; none when the rule needs no segment.
std::optional<QString> chargesInstruction(qint32 rawChargeBearer)
{
    const std::optional<ChargeBearer> bearer = fromRawValue<ChargeBearer>(rawChargeBearer);
    if (!bearer)
        return std::nullopt;
    switch (*bearer) {
    case ChargeBearer::debt:
        return u"CHG/OUR"_s;
    case ChargeBearer::cred:
        return u"CHG/BEN"_s;
    case ChargeBearer::slev:
        return QString();
    case ChargeBearer::shar:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

platform::Expected<QString, DTASerializationError> DTA830Serializer::serialize() const
{
    auto record = segment01(15, DTAValueDate::written);
    if (!record)
        return record;
    const QString blanks6 = fittedText(QString(), 6);
    if (!dtaAddressFits(debitAddress(), 24) || !dtaAddressFits(payment().creditorAddress(), 24) ||
        (!isPostFinanceAddress && !dtaAddressFits(payment().creditorAgentAddress(), 24)))
        return platform::Unexpected(Error::addressTooLong);

    const QString agent =
        sanitizedPaymentText(payment().clearCreditorAgentID().value_or(QString()));
    // A clearing number cut to its field would name another bank, or none.
    const qsizetype agentWidth = *dtaClearingWidth(DTARecordType::ta830);
    if (agent.size() > agentWidth)
        return platform::Unexpected(Error::clearingNumberTooLong);

    *record += u"02"_s + fittedText(QString(), 12) + debitAddressLines(DTABlankLine::included, 24) +
               accountingText(DTARecordType::ta830);

    *record += u"03D/C/"_s + fittedText(agent, agentWidth);
    if (isPostFinanceAddress)
        *record += fittedText(u"Postfinance"_s, 24) + fittedText(QString(), 48) +
                   fittedText(u"3000 Bern"_s, 24);
    else
        *record += dtaAddressLines(payment().creditorAgentAddress(), DTABlankLine::included, 24);
    *record += fittedText(QString(), 5);

    // An orange slip in favour of another beneficiary is paid to the slip's participant.
    QString account = payment().clearCreditorAgentAccountID().value_or(QString());
    if (payment().rawType() != rawValue(PaymentKind::isr) || account.isEmpty())
        account = payment().clearCreditorAccountID().value_or(QString());
    account = accountText(account);
    if (account.size() > 21)
        return platform::Unexpected(Error::creditorAccountTooLong);
    *record += u"04/C/"_s + fittedText(account, 21) +
               dtaAddressLines(payment().creditorAddress(), DTABlankLine::included, 24) + blanks6;

    // An orange slip's message is its ESR reference; any other reference goes first among the
    // payment's own message lines.
    const QString reason = message.isEmpty()
                               ? dtaMessageWithReference(referenceLine(DTARecordType::ta830),
                                                         payment().message().value_or(QString()))
                               : message;
    if (!dtaMessageFits(reason, dta830MessageShape))
        return platform::Unexpected(Error::messageTooLong);
    if (!reason.isEmpty())
        *record += u"05"_s +
                   dtaMessageLines(reason, dta830MessageShape.lineCount, dta830MessageShape.width) +
                   blanks6;

    if (const std::optional<QString> instruction = chargesInstruction(payment().rawChargeBearer()))
        *record += u"06"_s + fittedText(*instruction, 30) + fittedText(QString(), 90) + blanks6;
    return record;
}

QString DTA830Serializer::transactionType() const
{
    return u"830"_s;
}

} // namespace tarnwick
