/*
 * Holds the data and behaviour shared by payments: archiving, query values, search and display
 * texts, print order, and the exchange of fields with a recipient record. recipientRecord creates
 * a recipient through newTemplate and fills it, while setRecipientRecord copies a recipient's
 * values back into the payment; both end with a step for further fields. Those steps do nothing
 * here, newTemplate gives null and transactionType gives an error, so with these defaults
 * recipientRecord fails as well. Failures are returned as Expected values, not thrown. The debit
 * account is stored as a key and resolved through the document at each call.
 */
#include "payment.h"

#include "debitaccount.h"
#include "localizedstrings.h"
#include "qzdocument.h"
#include "recipient.h"
#include "recordcoding.h"
#include "textadditions.h"

using namespace Qt::StringLiterals;
using namespace yorvel::detail;
using tarnwick::platform::Decimal;
using tarnwick::platform::Expected;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;
using tarnwick::platform::Unexpected;

namespace yorvel {

namespace {

// Missing values sort before present ones, so that any set of payments has one order.
template<typename T, typename Compare>
std::weak_ordering compareOptional(const std::optional<T> &left, const std::optional<T> &right,
                                   Compare compare)
{
    // At least one side is missing here, so the presence flags settle the order; two missing
    // values are equal and compare is not called.
    if (!left || !right)
        return left.has_value() <=> right.has_value();
    return compare(*left, *right);
}

std::weak_ordering compareTexts(const QString &left, const QString &right)
{
    return QString::compare(left, right) <=> 0;
}

std::weak_ordering compareDates(const QDateTime &left, const QDateTime &right)
{
    // Instants are compared, not wall-clock times, so two dates in different time zones are equal
    // when they name the same moment.
    return left.toMSecsSinceEpoch() <=> right.toMSecsSinceEpoch();
}

std::optional<Address> addressFromFields(const QStringList &fields, qsizetype first)
{
    // The caller promises the whole line; a shorter one gives no address instead of a read
    // past its end.
    if (fields.size() < first + 6)
        return std::nullopt;
    Address address;
    address.setName(fields.at(first));
    address.setAddress1(fields.at(first + 1));
    address.setAddress2(fields.at(first + 2));
    address.setPostCode(fields.at(first + 3));
    address.setTown(fields.at(first + 4));
    address.setCountryCode(fields.at(first + 5));
    return address;
}

} // namespace

QString Payment::Error::text() const
{
    switch (code) {
    case Code::transactionTypeNotImplemented:
        return u"Payment: -transactionType not implemented."_s;
    case Code::recipientRecordNotImplemented:
        return u"%1: -recipientRecord not implemented."_s.arg(method);
    case Code::accountingTextTemplateIsNil:
        return u"%1: accountingTextTemplate is nil."_s.arg(method);
    case Code::invalidRecipientClass:
        return u"%1: Invalid recipient class."_s.arg(method);
    }
    // The switch has no default label, so a compiler that checks enum switches can report a code
    // without a text; such a code would end here with an empty text.
    return {};
}

std::shared_ptr<BKRecord> Payment::copy() const
{
    return std::make_shared<Payment>(*this);
}

QString Payment::className() const
{
    return u"Payment"_s;
}

QStringList Payment::superclassNames() const
{
    return {u"BKRecord"_s};
}

BKFieldValue Payment::valueForField(BKField field) const
{
    switch (field) {
    case BKField::status:
        // The status is asked from status(), not read from a member as the other values are.
        return std::int32_t(status());
    case BKField::inArchive:
        return std::int32_t(m_inArchive ? 1 : 0);
    case BKField::debitAccountKey:
        return m_debitAccountKey ? BKFieldValue(Decimal(*m_debitAccountKey)) : BKFieldValue();
    case BKField::payInstructionKey:
        // PayInstruction::payments looks for this value with the order's own key, also passed as a
        // Decimal. A payment that belongs to no order gives an empty value.
        return m_payInstructionKey ? BKFieldValue(Decimal(*m_payInstructionKey)) : BKFieldValue();
    default:
        return BKRecord::valueForField(field);
    }
}

// The accounting text has to be read before the template text is derived from it, and the names
// must match those in encode.
void Payment::decode(KeyedDecoder &decoder)
{
    BKRecord::decode(decoder);
    m_debitAccountKey = decodeNumber(decoder, u"DebitAccountKey");
    m_payInstructionKey = decodeNumber(decoder, u"PayInstructionKey");
    m_recipientAddress = decodeAddress(decoder, u"RecipientAddress");
    m_recipientAccountId = decodeAccountId(decoder, u"RecipientAccountId");
    m_hasBeneficiary = decoder.decodeBool(u"HasBeneficiary");
    m_beneficiaryAddress = decodeAddress(decoder, u"BeneficiaryAddress");
    m_beneficiaryAccountId = plainUnlessIBAN(decodeAccountId(decoder, u"BeneficiaryAccountId"));
    m_amount = decoder.decodeObjectOf<Decimal>(u"Amount");
    m_currency = stringWithoutControlCharacters(decoder.decodeString(u"Currency"));
    m_message = decodeStringList(decoder, u"Message");
    m_dueDate = decoder.decodeObjectOf<QDateTime>(u"DueDate");
    m_accountingText = stringWithoutControlCharacters(decoder.decodeString(u"AccountingText"));
    m_accountingCreditId = decoder.decodeString(u"AccountingCreditId");
    m_isSalaryPayment = decoder.decodeBool(u"IsSalaryPayment");
    m_transactionSequence = decodeNumber(decoder, u"TransactionSequence");
    m_inArchive = decoder.decodeBool(u"InArchive");
    // The template text has no entry of its own in the archive, so after loading it equals the
    // accounting text, even if the two differed before saving. If the accounting text is missing,
    // so is the template, and fillRecipientRecord then returns an error.
    m_accountingTextTemplate = m_accountingText;
    // After decoding, the credit id is present in every case, at least as an empty text; the
    // accounting text gets no such default.
    if (!m_accountingCreditId)
        m_accountingCreditId = QString();
}

void Payment::encode(KeyedEncoder &encoder) const
{
    BKRecord::encode(encoder);
    encoder.encodeObject(u"DebitAccountKey", objectOrNothing(m_debitAccountKey));
    encoder.encodeObject(u"PayInstructionKey", objectOrNothing(m_payInstructionKey));
    encoder.encodeObject(u"RecipientAddress", objectOrNothing(m_recipientAddress));
    encoder.encodeObject(u"RecipientAccountId", objectOrNothing(m_recipientAccountId));
    encoder.encodeBool(u"HasBeneficiary", m_hasBeneficiary);
    encoder.encodeObject(u"BeneficiaryAddress", objectOrNothing(m_beneficiaryAddress));
    encoder.encodeObject(u"BeneficiaryAccountId", objectOrNothing(m_beneficiaryAccountId));
    encoder.encodeObject(u"Amount", objectOrNothing(m_amount));
    encoder.encodeObject(u"Currency", objectOrNothing(m_currency));
    encoder.encodeObject(u"Message", stringListOrNothing(m_message));
    encoder.encodeObject(u"DueDate", objectOrNothing(m_dueDate));
    encoder.encodeObject(u"AccountingText", objectOrNothing(m_accountingText));
    encoder.encodeObject(u"AccountingCreditId", objectOrNothing(m_accountingCreditId));
    encoder.encodeBool(u"IsSalaryPayment", m_isSalaryPayment);
    encoder.encodeObject(u"TransactionSequence", objectOrNothing(m_transactionSequence));
    encoder.encodeBool(u"InArchive", m_inArchive);
}

// Adds no rule to the base class's check; amount, currency and recipient are not looked at here.
Expected<bool, BKRecord::Error> Payment::isValid() const
{
    return BKRecord::isValid();
}

// The method name stays empty because the text for this code has no place for one.
Expected<QString, Payment::Error> Payment::transactionType() const
{
    return Unexpected(Error{Error::Code::transactionTypeNotImplemented, {}});
}

// The empty name switches off the class check in setRecipientRecord, which then accepts a
// recipient of any class.
QString Payment::templateClassName() const
{
    return {};
}

std::optional<QString> Payment::recipientAccountIdString() const
{
    return m_recipientAccountId ? std::optional<QString>(m_recipientAccountId->string())
                                : std::nullopt;
}

std::optional<QString> Payment::beneficiaryAccountIdString() const
{
    return m_beneficiaryAccountId ? std::optional<QString>(m_beneficiaryAccountId->string())
                                  : std::nullopt;
}

// The result is a present but empty text, so a caller cannot test for a reference number by
// presence alone.
std::optional<QString> Payment::referenceNumberString() const
{
    return QString();
}

// With a beneficiary, only that address counts: if it is missing the result is nullopt, with no
// fall back to the recipient's name.
std::optional<QString> Payment::recipientName() const
{
    const std::optional<Address> address =
        hasBeneficiary() ? m_beneficiaryAddress : m_recipientAddress;
    return address ? address->name() : std::nullopt;
}

QString Payment::messageString() const
{
    return m_message ? m_message->string() : QString();
}

QString Payment::messageLabel() const
{
    return localizedStringOrKey(u"Message"_s);
}

// Null without a key or a document, and also when the record found is not a DebitAccount; the
// three account texts below turn that null into "".
std::shared_ptr<DebitAccount> Payment::debitAccount() const
{
    if (!m_debitAccountKey || !document())
        return nullptr;
    return std::dynamic_pointer_cast<DebitAccount>(
        document()->debitAccountForKey(*m_debitAccountKey));
}

QString Payment::debitAccountId() const
{
    const auto account = debitAccount();
    return account ? account->accountIdString().value_or(QString()) : QString();
}

QString Payment::debitAccountTitle() const
{
    const auto account = debitAccount();
    return account ? account->title().value_or(QString()) : QString();
}

QString Payment::accountingDebitId() const
{
    const auto account = debitAccount();
    return account ? account->accountingNo().value_or(QString()) : QString();
}

// Always two decimals and no grouping; a missing amount gives nullopt, which keeps it distinct
// from zero, shown as ".00".
std::optional<QString> Payment::amountText() const
{
    if (!m_amount)
        return std::nullopt;
    // The pattern has no minimum integer digit: a zero in front of the point is left out.
    QString text = m_amount->toFixed(2);
    // The sign has to come off before the test for a leading zero, as "-0.50" does not start with
    // "0.". So -0.5 becomes "-.50" and 0.5 becomes ".50", while 10.5 stays "10.50" because its
    // text starts with "10".
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    if (text.startsWith(u"0."))
        text.remove(0, 1);
    return negative ? u"-"_s + text : text;
}

// Joins the parts in a fixed order with blanks. Missing parts stay in as empty texts, so a payment
// without beneficiary address and account has three blanks between recipient account and amount.
// The amount is written by toString, not in the form of amountText, and the due date in ISO form.
QString Payment::searchString() const
{
    const auto addressText = [](const std::optional<Address> &address) {
        return address ? address->searchString() : QString();
    };
    return QStringList{addressText(m_recipientAddress),
                       m_recipientAccountId ? m_recipientAccountId->string() : QString(),
                       addressText(m_beneficiaryAddress),
                       beneficiaryAccountIdString().value_or(QString()),
                       m_amount ? m_amount->toString() : QString(),
                       m_currency.value_or(QString()),
                       messageString(),
                       m_dueDate ? m_dueDate->toString(Qt::ISODate) : QString(),
                       m_accountingText.value_or(QString())}
        .join(u' ');
}

// Each later key is used only when the earlier ones tie: due date, then currency, then recipient
// account. A payment without a due date therefore comes before every dated one, whatever its
// currency. Payments equal in all three are equivalent, not identical.
std::weak_ordering Payment::orderForPrinting(const Payment &other) const
{
    const std::weak_ordering dates = compareOptional(m_dueDate, other.m_dueDate, &compareDates);
    if (!std::is_eq(dates))
        return dates;
    const std::weak_ordering currencies =
        compareOptional(m_currency, other.m_currency, &compareTexts);
    if (!std::is_eq(currencies))
        return currencies;
    return compareOptional(recipientAccountIdString(), other.recipientAccountIdString(),
                           &compareTexts);
}

// Adapts the order to the record signature that queries take. The reference casts throw
// std::bad_cast for a record that is not a Payment.
std::weak_ordering Payment::orderForPrintingRecords(const BKRecord &left, const BKRecord &right)
{
    return dynamic_cast<const Payment &>(left).orderForPrinting(
        dynamic_cast<const Payment &>(right));
}

std::optional<Address> Payment::recipientAddressWithImportFields(const QStringList &fields)
{
    // Uses fields 8 to 13, counted from 0, so the line needs at least 14 fields.
    return addressFromFields(fields, 8);
}

std::optional<Address> Payment::beneficiaryAddressWithImportFields(const QStringList &fields)
{
    // Uses fields 15 to 20, so the line needs at least 21 fields; one with 14 to 20 gives a
    // recipient address but no beneficiary address.
    return addressFromFields(fields, 15);
}

// The caller gets either a completely filled recipient or an error; when filling fails, the new
// recipient is dropped with its last pointer.
Expected<std::shared_ptr<Recipient>, Payment::Error> Payment::recipientRecord() const
{
    std::shared_ptr<Recipient> recipient = newTemplate();
    if (!recipient)
        return Unexpected(
            Error{Error::Code::recipientRecordNotImplemented, u"-[Payment recipientRecord]"_s});
    const auto filled = fillRecipientRecord(*recipient);
    if (!filled)
        return Unexpected(filled.error());
    return recipient;
}

Expected<void, Payment::Error> Payment::setRecipientRecord(const Recipient &recipient)
{
    const QString templateClass = templateClassName();
    // The class is checked before the first setter runs, so a rejected recipient leaves the
    // payment unchanged.
    if (!templateClass.isEmpty() && recipient.className() != templateClass)
        return Unexpected(Error{Error::Code::invalidRecipientClass,
                                u"-[%1 setRecipientRecord:]"_s.arg(className())});
    setAmount(recipient.amount());
    setCurrency(recipient.currency());
    setAccountingText(recipient.accountingText());
    // The same text goes into both fields, so a recipient filled from this payment later gets back
    // the text it supplied.
    setAccountingTextTemplate(recipient.accountingText());
    setAccountingCreditId(recipient.accountingCreditId());
    setRecipientAddress(recipient.recipientAddress());
    setHasBeneficiary(recipient.hasBeneficiary());
    setBeneficiaryAddress(recipient.beneficiaryAddress());
    // Runs after the shared fields are set, so an implementation can rely on them or replace them.
    takeOverRecipientFields(recipient);
    return {};
}

Expected<void, Payment::Error> Payment::fillRecipientRecord(Recipient &recipient) const
{
    // Tested before anything is written, so the recipient is untouched on this error. An empty
    // template text passes; only a missing one fails.
    if (!m_accountingTextTemplate)
        return Unexpected(
            Error{Error::Code::accountingTextTemplateIsNil, u"-[Payment fillRecipientRecord:]"_s});
    recipient.setCurrency(m_currency);
    recipient.setRecipientAddress(m_recipientAddress);
    recipient.setHasBeneficiary(hasBeneficiary());
    recipient.setBeneficiaryAddress(m_beneficiaryAddress);
    // The recipient gets the template text, not the payment's accounting text, which may differ
    // from it.
    recipient.setAccountingText(m_accountingTextTemplate);
    recipient.setAccountingCreditId(m_accountingCreditId);
    writeRecipientFields(recipient);
    return {};
}

// Null tells recipientRecord that there is no recipient class to create, and it answers with an
// error.
std::shared_ptr<Recipient> Payment::newTemplate() const
{
    return nullptr;
}

void Payment::takeOverRecipientFields(const Recipient &)
{}

void Payment::writeRecipientFields(Recipient &) const
{}

// The pattern is filled in three rounds, each taking the lowest placeholders left: %1 to %9, %10
// to %18, then the status at %19. A field added in the middle shifts the later numbers and must
// move the arguments across the rounds too.
QString Payment::description() const
{
    const auto number = [](const std::optional<std::int64_t> &value) {
        return value ? QString::number(*value) : u"(null)"_s;
    };
    const auto address = [](const std::optional<Address> &value) {
        return value ? value->description() : u"(null)"_s;
    };
    return u"%1\n   \tdebitAccountKey:%2\n   \tpayInstructionKey:%3\n   \trecipientAddress:%4\n"
           u"   \trecipientAccountId:%5\n   \thasBeneficiary:%6\n   \tbeneficiaryAddress:%7\n"
           u"   \tbeneficiaryAccountId:%8\n   \tamount:%9\n   \tcurrency:%10\n   \tmessage:%11\n"
           u"   \tdueDate:%12\n   \taccountingText:%13\n   \taccountingTextTemplate:%14\n"
           u"   \taccountingCreditId:%15\n   \tisSalaryPayment:%16\n"
           u"   \ttransactionSequence:%17\n   \tinArchive:%18\n   \tstatus:%19"_s
               .arg(BKRecord::description(), number(m_debitAccountKey), number(m_payInstructionKey),
                    address(m_recipientAddress), accountOrNull(m_recipientAccountId),
                    flag(hasBeneficiary()), address(m_beneficiaryAddress),
                    accountOrNull(m_beneficiaryAccountId),
                    m_amount ? m_amount->toString() : u"(null)"_s)
               .arg(textOrNull(m_currency), m_message ? m_message->description() : u"(null)"_s,
                    m_dueDate ? m_dueDate->toString(Qt::ISODate) : u"(null)"_s,
                    textOrNull(m_accountingText), textOrNull(m_accountingTextTemplate),
                    textOrNull(m_accountingCreditId), flag(m_isSalaryPayment),
                    number(m_transactionSequence), flag(m_inArchive))
               .arg(status());
}

} // namespace yorvel
