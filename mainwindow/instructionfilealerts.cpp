#include "instructionfilealerts.h"

#include <entry/paymentorderabilitytexts.h>

#include <paymentfiles/dta/dtaserialization.h>
#include <paymentfiles/iso20022/iso20022serialization.h>
#include <paymentfiles/paymentfilecheck.h>
#include <resources/localizedstrings.h>
#include <rules/iso20022rules.h>
#include <rules/paymentvalidator.h>

#include <QDir>
#include <QLocale>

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

// A writer's refusal in the words of the judge: the field at fault, with whose it is. The
// order step asks the judge first, so these are what it could not foresee.
QString fieldRefusal(PaymentOrderability::Reason reason, PaymentOrderability::Field field,
                     PaymentOrderability::Party party = PaymentOrderability::Party::none,
                     qsizetype limit = 0)
{
    return describePaymentOrderabilityRefusal(
        PaymentOrderability::Refusal{reason, field, party, limit, 0, {}});
}

QString describeISO20022Error(ISO20022SerializationError error)
{
    using Writer = ISO20022SerializationError;
    using Reason = PaymentOrderability::Reason;
    using Field = PaymentOrderability::Field;
    using Party = PaymentOrderability::Party;
    switch (error) {
    case Writer::notExistUserNameAndIdentification:
        return fieldRefusal(Reason::missing, Field::name, Party::creditor);
    case Writer::emptySum:
    case Writer::amountInvalid:
        return fieldRefusal(Reason::missing, Field::amount);
    case Writer::emptyExecutionDate:
        return fieldRefusal(Reason::missing, Field::executionDate);
    case Writer::debitAccountIncorrect:
        return fieldRefusal(Reason::notAccepted, Field::debitAccount);
    case Writer::incorrectCurrency:
        return fieldRefusal(Reason::notAccepted, Field::currency);
    case Writer::emptyBIC:
        return fieldRefusal(Reason::missing, Field::bic, Party::bank);
    case Writer::incorrectAddress:
        return text(u"payments.export.reason.incorrect_address");
    case Writer::paymentInvalid:
        return text(u"payments.export.reason.payment_invalid");
    case Writer::addressTooLong:
        return text(u"payments.export.reason.address_too_long");
    case Writer::messageTooLong:
        return fieldRefusal(Reason::tooLong, Field::message, Party::none,
                            iso20022RemittanceTextLength);
    case Writer::clearingNumberTooLong:
        return fieldRefusal(Reason::tooLong, Field::clearingNumber, Party::bank,
                            iso20022ClearingNumberLength);
    case Writer::endToEndIDTooLong:
        return text(u"payments.export.reason.end_to_end_id");
    case Writer::totalTooWide:
        return text(u"payments.export.reason.total_too_wide");
    }
    return text(u"payments.export.reason.payment_invalid");
}

QString describeDTAError(DTASerializationError error)
{
    using Writer = DTASerializationError;
    using Reason = PaymentOrderability::Reason;
    using Field = PaymentOrderability::Field;
    using Party = PaymentOrderability::Party;
    switch (error) {
    case Writer::debitAccountIncorrect:
        return fieldRefusal(Reason::notAccepted, Field::debitAccount);
    case Writer::executionDateIncorrect:
        return fieldRefusal(Reason::missing, Field::executionDate);
    case Writer::debtorAddressIncorrect:
        return fieldRefusal(Reason::notAccepted, Field::street, Party::debitAccountHolder);
    case Writer::creditorAddressIncorrect:
        return fieldRefusal(Reason::notAccepted, Field::street, Party::creditor);
    case Writer::creditorAgentAddressIncorrect:
        return fieldRefusal(Reason::notAccepted, Field::street, Party::bank);
    case Writer::incorrectCurrency:
        return fieldRefusal(Reason::notAccepted, Field::currency);
    case Writer::incorrectType:
        return fieldRefusal(Reason::notAccepted, Field::paymentType);
    case Writer::tooManyPayments:
        return text(u"payments.export.reason.too_many_payments");
    case Writer::incorrectReference:
        return fieldRefusal(Reason::tooLong, Field::reference, Party::none, 27);
    case Writer::paymentInvalid:
        return text(u"payments.export.reason.payment_invalid");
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
    case Writer::totalTooWide:
        return text(u"payments.export.reason.total_too_wide");
    }
    return text(u"payments.export.reason.payment_invalid");
}

// Entries an alert lists before it counts the rest: with the names cut short below, the alert
// stays within a small screen.
constexpr qsizetype listedFiles = 7;
// Characters of a name, and of a folder, an alert shows; longer ones lose their middle.
constexpr qsizetype nameLength = 64;
constexpr qsizetype folderLength = 72;

// A quote mark that closes or opens a quote on its own: the alert's own (“…” in English, «…» in
// German), those of German and other texts („…“, "…", ‟…”) and what the eye takes for them.
bool isDoubleQuote(char32_t character)
{
    switch (character) {
    case U'"':
    case U'«':
    case U'»':
    case U'“':
    case U'”':
    case U'„':
    case U'‟':
    case U'″': // double prime
    case U'‶':
    case U'ʺ':
    case U'ˮ':
    case U'〃':
    case U'〝':
    case U'〞':
    case U'〟':
    case U'＂':
    case U'❝':
    case U'❞':
    case U'⹂':
    case U'≪':
    case U'≫':
    case U'《':
    case U'》':
    case U'⟪':
    case U'⟫':
    case U'\U0001F676':
    case U'\U0001F677':
    case U'\U0001F678':
        return true;
    default:
        return false;
    }
}

// A mark that closes nothing alone but reads as a double quote beside another: ’’, '', ‹‹, <<.
// Alone it is an apostrophe or a sign as names hold them ("L’Atelier", "Miete Jan '25").
bool isSingleQuote(char32_t character)
{
    switch (character) {
    case U'\'':
    case U'`':
    case U'´':
    case U'<':
    case U'>':
    case U'‘':
    case U'’':
    case U'‚':
    case U'‛':
    case U'‹':
    case U'›':
    case U'′': // prime
    case U'‵':
    case U'ʹ':
    case U'ʻ':
    case U'ʼ':
    case U'ˊ':
    case U'ˋ':
    case U'＇':
    case U'❛':
    case U'❜':
    case U'〈':
    case U'〉':
        return true;
    default:
        return false;
    }
}

/// The mark the character at \a at of \a characters shows as where it would otherwise break a
/// line, vanish, turn the text around it or close the alert's quote around it; none for one shown
/// as it is.
QString markOf(const QList<uint> &characters, qsizetype at)
{
    const char32_t character = characters.at(at);
    if (character == U'\n')
        return u"⏎"_s;
    // The control pictures of the C0 block stand for themselves: "␉", "␍", "␀".
    if (character < 0x20)
        return QString(QChar(char16_t(0x2400 + character)));
    if (character == 0x7f)
        return u"␡"_s;
    const auto nextToAQuote = [&characters, at] {
        for (const qsizetype beside : {at - 1, at + 1}) {
            if (beside >= 0 && beside < characters.size() &&
                (isDoubleQuote(characters.at(beside)) || isSingleQuote(characters.at(beside))))
                return true;
        }
        return false;
    };
    // Shown as itself inside the marks, the quote stays readable and closes nothing.
    if (isDoubleQuote(character) || (isSingleQuote(character) && nextToAQuote()))
        return u"⟨"_s + QString::fromUcs4(&character, 1) + u"⟩"_s;
    switch (QChar::category(character)) {
    case QChar::Other_Control:
    case QChar::Other_Format: // bidi controls, joiners, zero-width spaces
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return u"⟨U+%1⟩"_s.arg(
            QString::number(uint(character), 16).toUpper().rightJustified(4, u'0'));
    default:
        return {};
    }
}

/// \a name as an alert quotes it: on one line, with nothing in it that the alert's own text
/// could be taken for, and at most \a length characters, the middle left out.
QString quoted(const QString &name, qsizetype length)
{
    const QList<uint> characters = name.toUcs4();
    QList<QString> pieces;
    for (qsizetype at = 0; at < characters.size(); ++at) {
        const QString mark = markOf(characters, at);
        const char32_t character = characters.at(at);
        pieces.append(mark.isEmpty() ? QString::fromUcs4(&character, 1) : mark);
    }
    if (pieces.size() <= length)
        return pieces.join(QString());
    const qsizetype head = (length - 1) / 2;
    const qsizetype tail = length - 1 - head;
    return pieces.mid(0, head).join(QString()) + u'…' +
           pieces.mid(pieces.size() - tail).join(QString());
}

QString unsettledLine(const UnsettledOrderFile &file)
{
    const QString folder = quoted(QDir::toNativeSeparators(file.folder), folderLength);
    const QString temporary = quoted(file.temporaryName, nameLength);
    const QString destination = quoted(file.destinationName, nameLength);
    if (file.order.isEmpty())
        return LocalizedStrings::format(u"payments.order_files.unsettled.no_order"_s,
                                        {folder, temporary, destination});
    return LocalizedStrings::format(
        u"payments.order_files.unsettled.order"_s,
        {quoted(file.order, nameLength), folder, temporary, destination});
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
            error.payment, error.reason.isEmpty()
                               ? describePaymentFileError(PaymentFileCheck::Error(error.code))
                               : error.reason);
        break;
    case InstructionFileWriter::Error::Kind::orderability:
        alert.informativeText = LocalizedStrings::paymentsExportErrorPayment(
            error.payment,
            error.refusal ? describePaymentOrderabilityRefusal(*error.refusal) : QString());
        break;
    case InstructionFileWriter::Error::Kind::validation:
        alert.informativeText = LocalizedStrings::paymentsExportErrorPayment(
            error.payment, error.reason.isEmpty()
                               ? describeValidatorError(PaymentValidator::Error(error.code))
                               : error.reason);
        break;
    // The writer names the payment it refused, or the first of the order it could not write.
    case InstructionFileWriter::Error::Kind::iso20022:
        if (ISO20022SerializationError(error.code) == ISO20022SerializationError::totalTooWide) {
            alert.informativeText = LocalizedStrings::paymentsExportErrorTotal(error.payment);
            break;
        }
        alert.informativeText = LocalizedStrings::paymentsExportErrorPayment(
            error.payment, describeISO20022Error(ISO20022SerializationError(error.code)));
        break;
    case InstructionFileWriter::Error::Kind::dta:
        // The order's total: every payment of the order is named.
        if (DTASerializationError(error.code) == DTASerializationError::totalTooWide) {
            alert.informativeText = LocalizedStrings::paymentsExportErrorTotal(error.payment);
            break;
        }
        alert.informativeText = LocalizedStrings::paymentsExportErrorPayment(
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
    return describeRetiredSlips(payments.join(u'\n'));
}

AlertDescription describeRetiredSlips(const QString &paymentLines)
{
    AlertDescription alert;
    alert.style = AlertDescription::Style::warning;
    alert.messageText = LocalizedStrings::lookup(u"payments.export.retired_slips"_s);
    alert.informativeText =
        LocalizedStrings::formatValue(u"payments.export.retired_slips.details"_s, paymentLines);
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
    return alert;
}

AlertDescription describeUnsettledOrderFiles(const QList<UnsettledOrderFile> &files)
{
    QStringList lines;
    qsizetype named = 0;
    for (const UnsettledOrderFile &file : files) {
        if (!file.nameable)
            continue;
        if (++named <= listedFiles)
            lines.append(unsettledLine(file));
    }
    const QLocale locale;
    if (named > listedFiles)
        lines.append(LocalizedStrings::formatValue(u"payments.order_files.unsettled.more"_s,
                                                   locale.toString(named - listedFiles)));
    if (const qsizetype elsewhere = files.size() - named; elsewhere > 0)
        lines.append(LocalizedStrings::formatValue(u"payments.order_files.unsettled.elsewhere"_s,
                                                   locale.toString(elsewhere)));
    AlertDescription alert;
    alert.style = AlertDescription::Style::warning;
    alert.messageText = LocalizedStrings::lookup(u"payments.order_files.unsettled"_s);
    alert.informativeText = LocalizedStrings::formatValue(
        u"payments.order_files.unsettled.details"_s, lines.join(u'\n'));
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
    return alert;
}

} // namespace tarnwick
