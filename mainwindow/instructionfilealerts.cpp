#include "instructionfilealerts.h"

#include <paymentfiles/dta/dtaserialization.h>
#include <paymentfiles/iso20022/iso20022serialization.h>
#include <paymentfiles/paymentfilecheck.h>
#include <resources/localizedstrings.h>
#include <rules/paymentorderability.h>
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

QString partyLabel(PaymentOrderability::Party party)
{
    using Party = PaymentOrderability::Party;
    switch (party) {
    case Party::none:
        return {};
    case Party::creditor:
        return text(u"create_payments.left_title");
    case Party::bank:
        return text(u"create_payments.international.identification.bank");
    case Party::ultimateCreditor:
        return text(u"qr_bill.field.ultimate_creditor");
    case Party::debitAccountHolder:
        return text(u"debit_account.address.title");
    }
    return {};
}

// The field by the label the payment's form gives it.
QString fieldLabel(PaymentOrderability::Field field)
{
    using Field = PaymentOrderability::Field;
    switch (field) {
    case Field::name:
        return text(u"debit_account.address.name");
    case Field::street:
        return text(u"debit_account.address.address");
    case Field::buildingNumber:
        return text(u"qr_bill.field.building_number");
    case Field::postalCode:
        return text(u"master_data.payment_templates.table_header.postal_code");
    case Field::town:
        return text(u"master_data.payment_templates.table_header.city");
    case Field::country:
        return text(u"qr_bill.field.country");
    case Field::bic:
        return text(u"create_payments.international.bic");
    case Field::clearingNumber:
        return text(u"debit_account.info.clearing_id");
    case Field::creditorAccount:
        return text(u"create_payments.account");
    case Field::message:
        return text(u"create_payments.message");
    case Field::reference:
        return text(u"create_payments.reference");
    case Field::currency:
        return text(u"create_payments.qr.currency");
    case Field::paymentType:
        return text(u"payment_details.metadata.payment_type");
    case Field::executionDate:
        return text(u"payment_details.metadata.execution_date");
    }
    return {};
}

QString fieldName(const PaymentOrderability::Refusal &refusal)
{
    const QString field = fieldLabel(refusal.field);
    if (refusal.party == PaymentOrderability::Party::none)
        return field;
    return text(u"payments.export.field_of_party")
        .replace(u"${PARTY}"_s, partyLabel(refusal.party))
        .replace(u"${FIELD}"_s, field);
}

QString refusalText(const char16_t *key, const PaymentOrderability::Refusal &refusal)
{
    return text(key)
        .replace(u"${FIELD}"_s, fieldName(refusal))
        .replace(u"${LIMIT}"_s, QString::number(refusal.limit))
        .replace(u"${WIDTH}"_s, QString::number(refusal.width))
        .replace(u"${VALUE}"_s, refusal.detail);
}

// What the file of the debit account does not take, in the words of the payment's form.
QString describeRefusal(const PaymentOrderability::Refusal &refusal)
{
    using Reason = PaymentOrderability::Reason;
    switch (refusal.reason) {
    case Reason::tooLong:
        return refusalText(u"payments.export.reason.field_too_long", refusal);
    case Reason::tooManyLines:
        return refusalText(u"payments.export.reason.message_lines", refusal);
    case Reason::missing:
        return refusalText(u"payments.export.reason.field_missing", refusal);
    case Reason::notCountryCode:
        return refusalText(u"payments.export.reason.country_code", refusal);
    case Reason::accountNotInRecord:
        return refusalText(u"payments.export.reason.account_not_in_record", refusal);
    case Reason::noRecord:
        return text(u"payments.export.reason.no_record");
    case Reason::currencyNotInRecord:
        return refusalText(u"payments.export.reason.currency_not_in_record", refusal);
    case Reason::dateInPast:
        return text(u"create_payments.error.execution_date_in_past");
    case Reason::weekendDate:
        return text(u"create_payments.error.invalid_execution_date");
    case Reason::bankHoliday:
        return LocalizedStrings::formatValue(
            u"payments_details.bank_holiday_warning"_s,
            refusal.detail.isEmpty() ? QString()
                                     : LocalizedStrings::lookup(u"holiday."_s + refusal.detail));
    case Reason::beyondAllowedDays:
        return LocalizedStrings::formatInt(u"payments_details.bank_allowed_days"_s, refusal.limit);
    }
    return {};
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
            error.payment, error.refusal ? describeRefusal(*error.refusal) : QString());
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

} // namespace tarnwick
