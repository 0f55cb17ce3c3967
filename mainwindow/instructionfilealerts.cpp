#include "instructionfilealerts.h"

#include <entry/paymentorderabilitytexts.h>

#include <paymentfiles/dta/dtaserialization.h>
#include <paymentfiles/iso20022/iso20022serialization.h>
#include <paymentfiles/paymentfilecheck.h>
#include <resources/localizedstrings.h>
#include <rules/paymentvalidator.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString text(const char16_t *key)
{
    return LocalizedStrings::lookup(QString::fromUtf16(key));
}

QString describePaymentFileError(PaymentFileCheck::Error error)
{
    using Check = PaymentFileCheck::Error;
    switch (error) {
    case Check::amountNotPositive:
        return text(u"payments.export.reason.amount_not_positive");
    case Check::amountDecimals:
        return text(u"create_payments.error.amount_decimals");
    case Check::amountTooBig:
        return text(u"create_payments.error.big_amount");
    case Check::currency:
        return text(u"create_payments.error.currency_not_accepted");
    case Check::creditorAccount:
        return text(u"payments.export.reason.creditor_account");
    case Check::reference:
        return text(u"create_payments.error.orange.reference_invalid");
    case Check::referenceType:
        return text(u"create_payments.error.qr.reference_type");
    case Check::bic:
        return text(u"payments.export.reason.bic");
    case Check::creditorName:
        return text(u"payments.export.reason.creditor_name");
    case Check::fileField:
        return text(u"payments.export.reason.not_orderable");
    case Check::sepaCurrency:
        return text(u"payments.export.reason.sepa_currency");
    case Check::endToEndID:
        return text(u"payments.export.reason.end_to_end_id");
    case Check::qrReferenceInDTA:
        return text(u"payments.export.reason.qr_reference_dta");
    }
    return {};
}

// The field and what is wrong with it, as the payment's editor shows it.
QString describeValidatorError(PaymentValidator::Error error)
{
    return LocalizedStrings::lookup(PaymentValidator::messageKey(error));
}

QString otherReason(int code)
{
    return LocalizedStrings::formatInt(u"payments.export.reason.other"_s, code);
}

QString describeISO20022Error(ISO20022SerializationError error)
{
    using Writer = ISO20022SerializationError;
    switch (error) {
    case Writer::notExistUserNameAndIdentification:
        return text(u"payments.export.reason.creditor_name");
    case Writer::amountInvalid:
        return text(u"payments.export.reason.amount_missing");
    case Writer::emptyBIC:
        return text(u"payments.export.reason.bic");
    case Writer::incorrectAddress:
        return text(u"payments.export.reason.incorrect_address");
    case Writer::addressTooLong:
        return text(u"payments.export.reason.address_too_long");
    case Writer::messageTooLong:
        return text(u"payments.export.reason.message_too_long");
    case Writer::incorrectCurrency:
        return text(u"create_payments.error.currency_not_accepted");
    case Writer::clearingNumberTooLong:
        return text(u"create_payments.error.clearing_number");
    case Writer::endToEndIDTooLong:
        return text(u"payments.export.reason.end_to_end_id");
    case Writer::emptySum:
    case Writer::emptyExecutionDate:
    case Writer::debitAccountIncorrect:
    case Writer::paymentInvalid:
        return otherReason(errorCode(error));
    }
    return otherReason(errorCode(error));
}

QString describeDTAError(DTASerializationError error)
{
    using Writer = DTASerializationError;
    switch (error) {
    case Writer::incorrectCurrency:
        return text(u"create_payments.error.currency_not_accepted");
    case Writer::incorrectType:
        return text(u"payments.export.reason.no_record");
    case Writer::incorrectReference:
        return text(u"create_payments.error.orange.reference_invalid");
    case Writer::amountTooWide:
        return text(u"payments.export.reason.amount_too_wide");
    case Writer::addressTooLong:
        return text(u"payments.export.reason.address_too_long");
    case Writer::messageTooLong:
        return text(u"payments.export.reason.message_too_long");
    case Writer::clearingNumberTooLong:
        return text(u"create_payments.error.clearing_number");
    case Writer::creditorAccountTooLong:
        return text(u"payments.export.reason.creditor_account");
    case Writer::qrReference:
        return text(u"payments.export.reason.qr_reference_dta");
    case Writer::creditorAddressIncorrect:
    case Writer::creditorAgentAddressIncorrect:
        return text(u"payments.export.reason.incorrect_address");
    case Writer::debitAccountIncorrect:
    case Writer::executionDateIncorrect:
    case Writer::debtorAddressIncorrect:
    case Writer::tooManyPayments:
    case Writer::paymentInvalid:
        return otherReason(errorCode(error));
    }
    return otherReason(errorCode(error));
}

} // namespace

AlertDescription describeInstructionFileError(const InstructionFileWriter::Error &error)
{
    AlertDescription alert;
    alert.style = AlertDescription::Style::critical;
    alert.messageText = LocalizedStrings::lookup(u"payments.export.error.title"_s);
    switch (error.kind) {
    case InstructionFileWriter::Error::Kind::payment:
        alert.informativeText = LocalizedStrings::paymentsExportErrorPayment(
            error.payment, describePaymentFileError(PaymentFileCheck::Error(error.code)));
        break;
    case InstructionFileWriter::Error::Kind::orderability:
        alert.informativeText = LocalizedStrings::paymentsExportErrorPayment(
            error.payment,
            error.refusal ? describePaymentOrderabilityRefusal(*error.refusal) : QString());
        break;
    case InstructionFileWriter::Error::Kind::validation:
        alert.informativeText = LocalizedStrings::paymentsExportErrorPayment(
            error.payment, describeValidatorError(PaymentValidator::Error(error.code)));
        break;
    case InstructionFileWriter::Error::Kind::iso20022:
        alert.informativeText =
            error.payment.isEmpty()
                ? LocalizedStrings::formatInt(u"payments.export.error.invalid_order"_s, error.code)
                : LocalizedStrings::paymentsExportErrorPayment(
                      error.payment, describeISO20022Error(ISO20022SerializationError(error.code)));
        break;
    case InstructionFileWriter::Error::Kind::dta:
        alert.informativeText =
            error.payment.isEmpty()
                ? LocalizedStrings::formatInt(u"payments.export.error.invalid_order"_s, error.code)
                : LocalizedStrings::paymentsExportErrorPayment(
                      error.payment, describeDTAError(DTASerializationError(error.code)));
        break;
    case InstructionFileWriter::Error::Kind::file:
        alert.informativeText =
            LocalizedStrings::formatValue(u"payments.export.error.file"_s, error.reason);
        break;
    case InstructionFileWriter::Error::Kind::noFormat:
        alert.informativeText = LocalizedStrings::lookup(u"payments.export.error.no_format"_s);
        break;
    }
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
    return alert;
}

AlertDescription describeShortenedAccountingTexts(const QStringList &shortened)
{
    AlertDescription alert;
    alert.style = AlertDescription::Style::informational;
    alert.messageText = LocalizedStrings::lookup(u"payments.export.accounting_text_shortened"_s);
    alert.informativeText = LocalizedStrings::formatValue(
        u"payments.export.accounting_text_shortened.details"_s, shortened.join(u'\n'));
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
    return alert;
}

AlertDescription describeRetiredSlips(const QStringList &payments)
{
    AlertDescription alert;
    alert.style = AlertDescription::Style::warning;
    alert.messageText = LocalizedStrings::lookup(u"payments.export.retired_slips"_s);
    alert.informativeText = LocalizedStrings::formatValue(
        u"payments.export.retired_slips.details"_s, payments.join(u'\n'));
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
    return alert;
}

} // namespace tarnwick
