/*
 * Implements how the EZAG kinds are archived, copied, sorted for export, printed and exchanged
 * with recipient templates. Where a kind defines decode(), encode() or description(), it calls the
 * EZAGPayment version first, which calls Payment's, so a record is built up from the base down.
 * newTemplate() makes the recipient class that writeRecipientFields() fills and
 * takeOverRecipientFields() reads; both cast by reference, so a recipient of a wrong class throws
 * std::bad_cast. Keys and value types in decode() and encode() must stay in pairs, or a stored
 * field is lost on reading. Charges codes pass through ezagTaxCode() before they are stored.
 */
#include "ezagpayments.h"

#include "localizedstrings.h"
#include "paymentcodes.h"
#include "recipientkinds.h"
#include "recordcoding.h"

using namespace Qt::StringLiterals;
using namespace yorvel::detail;
using tarnwick::platform::Expected;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;

namespace yorvel {

namespace {

// Lists the nearest base first and leaves out the kind itself. The names are written by hand, so a
// change to the class tree needs the same change here.
const QStringList &ezagBases()
{
    // Built once, on the first call, and then handed out by reference to all the concrete kinds.
    static const QStringList bases{u"EZAGPayment"_s, u"Payment"_s, u"BKRecord"_s};
    return bases;
}

// A missing account gives nullopt instead of a call through a null pointer, so a caller can tell
// "no account" from an account whose text is empty.
std::optional<QString> accountText(const AccountIdPointer &account)
{
    return account ? std::optional<QString>(account->string()) : std::nullopt;
}

// Keeps absence as absence: no clearing number gives nullopt, not an empty text.
std::optional<QString> clearingText(const std::optional<ClearingId> &clearing)
{
    return clearing ? std::optional<QString>(clearing->string()) : std::nullopt;
}

// Uses stringValue() as the one text form of a reference, so the getters, the templates and the
// descriptions agree.
std::optional<QString> referenceText(const std::optional<ReferenceNumber> &reference)
{
    return reference ? std::optional<QString>(reference->stringValue()) : std::nullopt;
}

// Gives a total order over optional texts, so that a sort stays consistent when some payments have
// no text: two absent texts are equal, and an absent one comes before a present one.
std::weak_ordering compareOptionalTexts(const std::optional<QString> &left,
                                        const std::optional<QString> &right)
{
    // Comparing the two flags is enough here, as false is less than true. It also keeps the
    // dereference below from touching an empty optional.
    if (!left || !right)
        return left.has_value() <=> right.has_value();
    // QString::compare() returns a negative, zero or positive int, and comparing that with 0 turns
    // it into an ordering. Case counts, so "CHF" comes before "chf".
    return QString::compare(*left, *right) <=> 0;
}

} // namespace

// Folds 2 into 1 and passes other codes on without a range check: 0 stays 0, 2 gives 1, 3 stays 3.
// Applying it twice changes nothing more, so a code read back from an archive can go through the
// setter again.
std::uint32_t ezagTaxCode(std::uint32_t taxCode)
{
    return taxCode == 2 ? 1 : taxCode;
}

// EZAGPayment ---------------------------------------------------------------------------------

QString EZAGPayment::className() const
{
    return u"EZAGPayment"_s;
}

// ezagBases() would not do here, because its first entry is EZAGPayment and a class must not be
// listed as its own base.
QStringList EZAGPayment::superclassNames() const
{
    return {u"Payment"_s, u"BKRecord"_s};
}

// Reads the fields of Payment first and then the four of this class. Subclasses call this before
// they read their own keys.
void EZAGPayment::decode(KeyedDecoder &decoder)
{
    Payment::decode(decoder);
    m_taxAccountId = decodeAccountId(decoder, u"TaxAccountId");
    // The job number stays optional, so a missing number is not confused with a stored 0.
    m_jobNumber = decodeNumber(decoder, u"JobNumber");
    m_senderCurrency = decoder.decodeString(u"SenderCurrency");
    m_countryCode = decoder.decodeString(u"CountryCode");
}

// Writes the same keys that decode() reads. They belong to the archive format, so renaming one
// cuts off the value in existing archives.
void EZAGPayment::encode(KeyedEncoder &encoder) const
{
    Payment::encode(encoder);
    encoder.encodeObject(u"TaxAccountId", objectOrNothing(m_taxAccountId));
    encoder.encodeObject(u"JobNumber", objectOrNothing(m_jobNumber));
    encoder.encodeObject(u"SenderCurrency", objectOrNothing(m_senderCurrency));
    encoder.encodeObject(u"CountryCode", objectOrNothing(m_countryCode));
}

// Orders by due date and looks at the currency just when the dates do not decide. Two payments due
// at the same time in "CHF" and "EUR" therefore sort by currency, with "CHF" first.
std::weak_ordering EZAGPayment::exportSortCompare(const Payment &other) const
{
    const auto mine = dueDate();
    const auto theirs = other.dueDate();
    // This branch must come before the comparison of values, which dereferences both dates.
    if (!mine || !theirs) {
        // With exactly one date missing, the undated payment sorts first. With both missing,
        // control falls through to the currency.
        if (mine.has_value() != theirs.has_value())
            return mine.has_value() <=> theirs.has_value();
    } else if (*mine != *theirs) {
        // Milliseconds since the epoch compare the moments themselves, independent of the time
        // zone in which either date is expressed.
        return mine->toMSecsSinceEpoch() <=> theirs->toMSecsSinceEpoch();
    }
    return compareOptionalTexts(currency(), other.currency());
}

// Prints absent values as a placeholder text. All values go into one arg() call, which replaces
// the markers in a single pass; with chained calls, a "%2" inside a stored text would be taken for
// a marker.
QString EZAGPayment::description() const
{
    return u"%1\n   \ttaxAccountId:%2\n   \tjobNumber:%3\n   \tsenderCurrency:%4\n"
           u"   \tcountryCode:%5\n"_s.arg(Payment::description(), accountOrNull(m_taxAccountId),
                                          m_jobNumber ? QString::number(*m_jobNumber) : u"(null)"_s,
                                          textOrNull(m_senderCurrency), textOrNull(m_countryCode));
}

// EZAG22Payment -------------------------------------------------------------------------------

std::shared_ptr<BKRecord> EZAG22Payment::copy() const
{
    // Names the concrete class, so the copy keeps its kind even when the caller holds a BKRecord
    // pointer. The defaulted copy constructor carries the fields over, so a new field needs no
    // change here.
    return std::make_shared<EZAG22Payment>(*this);
}

QString EZAG22Payment::className() const
{
    return u"EZAG22Payment"_s;
}

QStringList EZAG22Payment::superclassNames() const
{
    return ezagBases();
}

// Adds the two typed objects of this kind to the fields already read by EZAGPayment.
void EZAG22Payment::decode(KeyedDecoder &decoder)
{
    EZAGPayment::decode(decoder);
    m_recipientClearingId = decoder.decodeObjectOf<ClearingId>(u"RecipientClearingId");
    m_ocrReferenceNumber = decoder.decodeObjectOf<ReferenceNumber>(u"OCRReferenceNumber");
}

void EZAG22Payment::encode(KeyedEncoder &encoder) const
{
    EZAGPayment::encode(encoder);
    encoder.encodeObject(u"RecipientClearingId", objectOrNothing(m_recipientClearingId));
    encoder.encodeObject(u"OCRReferenceNumber", objectOrNothing(m_ocrReferenceNumber));
}

Expected<QString, Payment::Error> EZAG22Payment::transactionType() const
{
    // The type is fixed by the class and not stored, so this call has no failing case, although
    // the return type allows one.
    return u"22"_s;
}

QString EZAG22Payment::templateClassName() const
{
    return u"ESRecipient"_s;
}

// Nullopt if no reference is set.
std::optional<QString> EZAG22Payment::referenceNumberString() const
{
    return referenceText(m_ocrReferenceNumber);
}

std::optional<QString> EZAG22Payment::clearingIDString() const
{
    return clearingText(m_recipientClearingId);
}

// Must return the class named by templateClassName(), as the two recipient methods below cast to
// it. No source recipient is passed; the fields come from writeRecipientFields().
std::shared_ptr<Recipient> EZAG22Payment::newTemplate() const
{
    return ESRecipient::recipientWithRecipient(nullptr);
}

// Replaces both accounts, the clearing number and the reference with those of the recipient. The
// salary flag is left alone, although writeRecipientFields() does hand it out.
void EZAG22Payment::takeOverRecipientFields(const Recipient &recipient)
{
    const auto &es = dynamic_cast<const ESRecipient &>(recipient);
    setRecipientAccountId(es.recipientAccountId());
    m_recipientClearingId = es.recipientClearingId();
    setBeneficiaryAccountId(es.beneficiaryAccountId());
    // The optional is filled in either case: a recipient without a reference gives a
    // ReferenceNumber made from a null QString, so referenceNumberString() does not return nullopt
    // after this step.
    m_ocrReferenceNumber =
        ReferenceNumber(es.ocrReference().value_or(QString()), ReferenceNumber::ShortAccountId::No);
}

// The reverse of takeOverRecipientFields(), plus the salary flag. A field added to one of the two
// usually belongs in the other as well.
void EZAG22Payment::writeRecipientFields(Recipient &recipient) const
{
    auto &es = dynamic_cast<ESRecipient &>(recipient);
    es.setRecipientAccountId(recipientAccountId());
    es.setRecipientClearingId(m_recipientClearingId);
    es.setBeneficiaryAccountId(beneficiaryAccountId());
    // The recipient keeps its reference as text, so the typed number is converted, with absence
    // kept.
    es.setOcrReference(referenceText(m_ocrReferenceNumber));
    es.setSalaryPayment(isSalaryPayment());
}

QString EZAG22Payment::description() const
{
    return u"%1\n   \trecipientClearingId:%2\n   \tocrReferenceNumber:%3\n"_s.arg(
        EZAGPayment::description(), textOrNull(clearingText(m_recipientClearingId)),
        textOrNull(referenceText(m_ocrReferenceNumber)));
}

// EZAG24Payment -------------------------------------------------------------------------------

std::shared_ptr<BKRecord> EZAG24Payment::copy() const
{
    return std::make_shared<EZAG24Payment>(*this);
}

QString EZAG24Payment::className() const
{
    return u"EZAG24Payment"_s;
}

QStringList EZAG24Payment::superclassNames() const
{
    return ezagBases();
}

void EZAG24Payment::decode(KeyedDecoder &decoder)
{
    EZAGPayment::decode(decoder);
    // Stored as a plain bool, so there is no "not set" state beside true and false.
    m_deliverPersonally = decoder.decodeBool(u"DeliverPersonally");
}

void EZAG24Payment::encode(KeyedEncoder &encoder) const
{
    EZAGPayment::encode(encoder);
    encoder.encodeBool(u"DeliverPersonally", m_deliverPersonally);
}

Expected<QString, Payment::Error> EZAG24Payment::transactionType() const
{
    return u"24"_s;
}

QString EZAG24Payment::templateClassName() const
{
    return u"CashRecipient"_s;
}

std::shared_ptr<Recipient> EZAG24Payment::newTemplate() const
{
    return CashRecipient::recipientWithRecipient(nullptr);
}

// Delivery in person is the one field this kind exchanges with its recipient here; no account is
// read or written.
void EZAG24Payment::takeOverRecipientFields(const Recipient &recipient)
{
    m_deliverPersonally = dynamic_cast<const CashRecipient &>(recipient).deliverPersonally();
}

void EZAG24Payment::writeRecipientFields(Recipient &recipient) const
{
    dynamic_cast<CashRecipient &>(recipient).setDeliverPersonally(m_deliverPersonally);
}

QString EZAG24Payment::description() const
{
    return u"%1\n   \tdeliverPersonally:%2\n"_s.arg(EZAGPayment::description(),
                                                    flag(m_deliverPersonally));
}

// EZAG27Payment -------------------------------------------------------------------------------

std::shared_ptr<BKRecord> EZAG27Payment::copy() const
{
    return std::make_shared<EZAG27Payment>(*this);
}

QString EZAG27Payment::className() const
{
    return u"EZAG27Payment"_s;
}

QStringList EZAG27Payment::superclassNames() const
{
    return ezagBases();
}

// Reads the clearing number; the beneficiary account is not read here, as this kind adds no key
// for it.
void EZAG27Payment::decode(KeyedDecoder &decoder)
{
    EZAGPayment::decode(decoder);
    m_recipientClearingId = decoder.decodeObjectOf<ClearingId>(u"RecipientClearingId");
}

void EZAG27Payment::encode(KeyedEncoder &encoder) const
{
    EZAGPayment::encode(encoder);
    encoder.encodeObject(u"RecipientClearingId", objectOrNothing(m_recipientClearingId));
}

Expected<QString, Payment::Error> EZAG27Payment::transactionType() const
{
    return u"27"_s;
}

QString EZAG27Payment::templateClassName() const
{
    return u"ClearingRecipient"_s;
}

// Answers with the beneficiary account, because this kind takes the payee's account from there:
// takeOverRecipientFields() sets the beneficiary account and not the recipient account. Nullopt if
// none is set.
std::optional<QString> EZAG27Payment::recipientAccountIdString() const
{
    return accountText(beneficiaryAccountId());
}

std::optional<QString> EZAG27Payment::clearingIDString() const
{
    return clearingText(m_recipientClearingId);
}

std::shared_ptr<Recipient> EZAG27Payment::newTemplate() const
{
    return ClearingRecipient::recipientWithRecipient(nullptr);
}

// Takes the clearing number and the beneficiary account together, since the account is held at the
// bank the clearing number names.
void EZAG27Payment::takeOverRecipientFields(const Recipient &recipient)
{
    const auto &clearing = dynamic_cast<const ClearingRecipient &>(recipient);
    m_recipientClearingId = clearing.recipientClearingId();
    setBeneficiaryAccountId(clearing.beneficiaryAccountId());
}

// Hands the salary flag to the recipient too, while taking over a recipient does not change the
// flag of the payment.
void EZAG27Payment::writeRecipientFields(Recipient &recipient) const
{
    auto &clearing = dynamic_cast<ClearingRecipient &>(recipient);
    clearing.setRecipientClearingId(m_recipientClearingId);
    clearing.setBeneficiaryAccountId(beneficiaryAccountId());
    clearing.setSalaryPayment(isSalaryPayment());
}

QString EZAG27Payment::description() const
{
    return u"%1\n   \trecipientClearingId:%2\n"_s.arg(
        EZAGPayment::description(), textOrNull(clearingText(m_recipientClearingId)));
}

// EZAG28Payment -------------------------------------------------------------------------------

std::shared_ptr<BKRecord> EZAG28Payment::copy() const
{
    return std::make_shared<EZAG28Payment>(*this);
}

QString EZAG28Payment::className() const
{
    return u"EZAG28Payment"_s;
}

QStringList EZAG28Payment::superclassNames() const
{
    return ezagBases();
}

// The check sum and the sender reference are plain texts, while the reference number is an
// archived object of its own class. The matching encode() must keep that difference.
void EZAG28Payment::decode(KeyedDecoder &decoder)
{
    EZAGPayment::decode(decoder);
    m_checkSum1 = decoder.decodeString(u"CheckSum1");
    m_referenceNumber = decoder.decodeObjectOf<ReferenceNumber>(u"ReferenceNumber");
    m_senderReference = decoder.decodeString(u"SenderReference");
}

void EZAG28Payment::encode(KeyedEncoder &encoder) const
{
    EZAGPayment::encode(encoder);
    encoder.encodeObject(u"CheckSum1", objectOrNothing(m_checkSum1));
    encoder.encodeObject(u"ReferenceNumber", objectOrNothing(m_referenceNumber));
    encoder.encodeObject(u"SenderReference", objectOrNothing(m_senderReference));
}

Expected<QString, Payment::Error> EZAG28Payment::transactionType() const
{
    return u"28"_s;
}

QString EZAG28Payment::templateClassName() const
{
    return u"ESRRecipient"_s;
}

// Shows the typed reference number, not the sender reference, which is a separate field.
std::optional<QString> EZAG28Payment::referenceNumberString() const
{
    return referenceText(m_referenceNumber);
}

QString EZAG28Payment::messageLabel() const
{
    return localizedStringOrKey(u"ReferenceNo"_s);
}

std::shared_ptr<Recipient> EZAG28Payment::newTemplate() const
{
    return ESRRecipient::recipientWithRecipient(nullptr);
}

// Takes just the account. The reference number of the payment stays as it is, so choosing a
// recipient does not overwrite a reference that was already entered.
void EZAG28Payment::takeOverRecipientFields(const Recipient &recipient)
{
    setRecipientAccountId(dynamic_cast<const ESRRecipient &>(recipient).recipientAccountId());
}

void EZAG28Payment::writeRecipientFields(Recipient &recipient) const
{
    auto &esr = dynamic_cast<ESRRecipient &>(recipient);
    esr.setRecipientAccountId(recipientAccountId());
    // Goes one way: the reference is written to the template but not taken back by
    // takeOverRecipientFields().
    esr.setOcrReference(referenceText(m_referenceNumber));
}

QString EZAG28Payment::description() const
{
    return u"%1\n   \tcheckSum1:%2\n   \treferenceNumber:%3\n   \tsenderReference:%4\n"_s.arg(
        EZAGPayment::description(), textOrNull(m_checkSum1),
        textOrNull(referenceText(m_referenceNumber)), textOrNull(m_senderReference));
}

// EZAG32Payment -------------------------------------------------------------------------------

std::shared_ptr<BKRecord> EZAG32Payment::copy() const
{
    return std::make_shared<EZAG32Payment>(*this);
}

QString EZAG32Payment::className() const
{
    return u"EZAG32Payment"_s;
}

QStringList EZAG32Payment::superclassNames() const
{
    return ezagBases();
}

// The charges code goes through the setter, while the urgent flag needs no mapping and is assigned
// directly.
void EZAG32Payment::decode(KeyedDecoder &decoder)
{
    EZAGPayment::decode(decoder);
    // Calling setTaxCode() instead of assigning the member turns a 2 from an archive into 1. The
    // cast keeps the low 32 bits of the stored integer.
    setTaxCode(static_cast<std::uint32_t>(decoder.decodeInteger(u"TaxCode")));
    m_urgent = decoder.decodeBool(u"Urgent");
}

void EZAG32Payment::encode(KeyedEncoder &encoder) const
{
    EZAGPayment::encode(encoder);
    // Writes the mapped code, so saving a record that was read with a 2 stores a 1.
    encoder.encodeInteger(u"TaxCode", m_taxCode);
    encoder.encodeBool(u"Urgent", m_urgent);
}

Expected<QString, Payment::Error> EZAG32Payment::transactionType() const
{
    return u"32"_s;
}

QString EZAG32Payment::templateClassName() const
{
    return u"EZAG32Recipient"_s;
}

std::shared_ptr<Recipient> EZAG32Payment::newTemplate() const
{
    return EZAG32Recipient::recipientWithRecipient(nullptr);
}

// The charges code and the urgent flag belong to the single payment and are left unchanged when a
// recipient is chosen.
void EZAG32Payment::takeOverRecipientFields(const Recipient &recipient)
{
    setRecipientAccountId(dynamic_cast<const EZAG32Recipient &>(recipient).recipientAccountId());
}

void EZAG32Payment::writeRecipientFields(Recipient &recipient) const
{
    dynamic_cast<EZAG32Recipient &>(recipient).setRecipientAccountId(recipientAccountId());
}

// EZAG34Payment -------------------------------------------------------------------------------

std::shared_ptr<BKRecord> EZAG34Payment::copy() const
{
    return std::make_shared<EZAG34Payment>(*this);
}

QString EZAG34Payment::className() const
{
    return u"EZAG34Payment"_s;
}

QStringList EZAG34Payment::superclassNames() const
{
    return ezagBases();
}

// Uses the setter so that the stored code gets the same mapping as one set by a caller.
void EZAG34Payment::decode(KeyedDecoder &decoder)
{
    EZAGPayment::decode(decoder);
    setTaxCode(static_cast<std::uint32_t>(decoder.decodeInteger(u"TaxCode")));
}

void EZAG34Payment::encode(KeyedEncoder &encoder) const
{
    EZAGPayment::encode(encoder);
    encoder.encodeInteger(u"TaxCode", m_taxCode);
}

Expected<QString, Payment::Error> EZAG34Payment::transactionType() const
{
    return u"34"_s;
}

QString EZAG34Payment::templateClassName() const
{
    return u"EZAG34Recipient"_s;
}

// This kind adds no recipient fields of its own, so it relies on the inherited methods to fill and
// read the template.
std::shared_ptr<Recipient> EZAG34Payment::newTemplate() const
{
    return EZAG34Recipient::recipientWithRecipient(nullptr);
}

// Prints the charges code as the text from ezagTaxCodeToString(), not as the bare number.
QString EZAG34Payment::description() const
{
    return u"%1\n   \ttaxCode:%2\n"_s.arg(EZAGPayment::description(),
                                          ezagTaxCodeToString(m_taxCode));
}

// EZAG37Payment -------------------------------------------------------------------------------

std::shared_ptr<BKRecord> EZAG37Payment::copy() const
{
    return std::make_shared<EZAG37Payment>(*this);
}

QString EZAG37Payment::className() const
{
    return u"EZAG37Payment"_s;
}

QStringList EZAG37Payment::superclassNames() const
{
    return ezagBases();
}

// The clearing text and the BIC flag must be read together, as the flag says how the text is to be
// understood.
void EZAG37Payment::decode(KeyedDecoder &decoder)
{
    EZAGPayment::decode(decoder);
    m_recipientClearingString = decoder.decodeString(u"RecipientClearingString");
    m_isBIC = decoder.decodeBool(u"IsBIC");
    // Maps a stored 2 to 1, as setTaxCode() does for callers.
    setTaxCode(static_cast<std::uint32_t>(decoder.decodeInteger(u"TaxCode")));
    m_urgent = decoder.decodeBool(u"Urgent");
}

void EZAG37Payment::encode(KeyedEncoder &encoder) const
{
    EZAGPayment::encode(encoder);
    encoder.encodeObject(u"RecipientClearingString", objectOrNothing(m_recipientClearingString));
    encoder.encodeBool(u"IsBIC", m_isBIC);
    encoder.encodeInteger(u"TaxCode", m_taxCode);
    encoder.encodeBool(u"Urgent", m_urgent);
}

Expected<QString, Payment::Error> EZAG37Payment::transactionType() const
{
    return u"37"_s;
}

QString EZAG37Payment::templateClassName() const
{
    return u"BankInternationalRecipient"_s;
}

// The foreign bank account is kept as the beneficiary account, so that one is shown as the
// recipient's account.
std::optional<QString> EZAG37Payment::recipientAccountIdString() const
{
    return accountText(beneficiaryAccountId());
}

std::shared_ptr<Recipient> EZAG37Payment::newTemplate() const
{
    return BankInternationalRecipient::recipientWithRecipient(nullptr);
}

// Copies the clearing text together with its BIC flag; taking one without the other would leave a
// text with the wrong meaning. The charges code and the urgent flag are not touched.
void EZAG37Payment::takeOverRecipientFields(const Recipient &recipient)
{
    const auto &bank = dynamic_cast<const BankInternationalRecipient &>(recipient);
    m_recipientClearingString = bank.recipientClearingString();
    m_isBIC = bank.isBIC();
    setBeneficiaryAccountId(bank.beneficiaryAccountId());
}

// Hands back the same three values that takeOverRecipientFields() reads, so a round trip through a
// template keeps them.
void EZAG37Payment::writeRecipientFields(Recipient &recipient) const
{
    auto &bank = dynamic_cast<BankInternationalRecipient &>(recipient);
    bank.setRecipientClearingString(m_recipientClearingString);
    bank.setIsBIC(m_isBIC);
    bank.setBeneficiaryAccountId(beneficiaryAccountId());
}

QString EZAG37Payment::description() const
{
    return u"%1\n   \trecipientClearingString:%2\n   \tisBIC:%3\n   \ttaxCode:%4\n"
           u"   \turgent:%5\n"_s.arg(EZAGPayment::description(),
                                     textOrNull(m_recipientClearingString), flag(m_isBIC),
                                     ezagTaxCodeToString(m_taxCode), flag(m_urgent));
}

// EZAGIPIPayment ------------------------------------------------------------------------------

std::shared_ptr<BKRecord> EZAGIPIPayment::copy() const
{
    return std::make_shared<EZAGIPIPayment>(*this);
}

QString EZAGIPIPayment::className() const
{
    return u"EZAGIPIPayment"_s;
}

QStringList EZAGIPIPayment::superclassNames() const
{
    return ezagBases();
}

// Like the bank kind above, but with a form code in place of the urgent flag.
void EZAGIPIPayment::decode(KeyedDecoder &decoder)
{
    EZAGPayment::decode(decoder);
    m_recipientClearingString = decoder.decodeString(u"RecipientClearingString");
    m_isBIC = decoder.decodeBool(u"IsBIC");
    setTaxCode(static_cast<std::uint32_t>(decoder.decodeInteger(u"TaxCode")));
    // The form code is stored and read unchanged; unlike the charges code, it has no mapping.
    m_formCode = decoder.decodeInteger(u"FormCode");
}

void EZAGIPIPayment::encode(KeyedEncoder &encoder) const
{
    EZAGPayment::encode(encoder);
    encoder.encodeObject(u"RecipientClearingString", objectOrNothing(m_recipientClearingString));
    encoder.encodeBool(u"IsBIC", m_isBIC);
    encoder.encodeInteger(u"TaxCode", m_taxCode);
    encoder.encodeInteger(u"FormCode", m_formCode);
}

// The type is the text "xx" and not two digits as in the other kinds, so a caller must not parse
// it as a number.
Expected<QString, Payment::Error> EZAGIPIPayment::transactionType() const
{
    return u"xx"_s;
}

QString EZAGIPIPayment::templateClassName() const
{
    return u"IPIRecipient"_s;
}

// Shows the beneficiary account, which is the one the template methods of this kind exchange.
std::optional<QString> EZAGIPIPayment::recipientAccountIdString() const
{
    return accountText(beneficiaryAccountId());
}

std::shared_ptr<Recipient> EZAGIPIPayment::newTemplate() const
{
    return IPIRecipient::recipientWithRecipient(nullptr);
}

// The cast goes to BankInternationalRecipient although newTemplate() makes an IPIRecipient, so it
// depends on the latter being derived from the former. Just the fields of that base are read.
void EZAGIPIPayment::takeOverRecipientFields(const Recipient &recipient)
{
    const auto &bank = dynamic_cast<const BankInternationalRecipient &>(recipient);
    m_recipientClearingString = bank.recipientClearingString();
    m_isBIC = bank.isBIC();
    setBeneficiaryAccountId(bank.beneficiaryAccountId());
}

// Writes through the same base class as takeOverRecipientFields(), so the form code and the
// charges code do not reach the template here.
void EZAGIPIPayment::writeRecipientFields(Recipient &recipient) const
{
    auto &bank = dynamic_cast<BankInternationalRecipient &>(recipient);
    bank.setRecipientClearingString(m_recipientClearingString);
    bank.setIsBIC(m_isBIC);
    bank.setBeneficiaryAccountId(beneficiaryAccountId());
}

QString EZAGIPIPayment::description() const
{
    return u"%1\n   \trecipientClearingString:%2\n   \tisBIC:%3\n   \ttaxCode:%4\n"
           u"   \tformCode:%5\n"_s.arg(EZAGPayment::description(),
                                       textOrNull(m_recipientClearingString), flag(m_isBIC),
                                       dtaTaxCodeToString(m_taxCode), QString::number(m_formCode));
}

// EZAG97TotalRecord ---------------------------------------------------------------------------

std::shared_ptr<BKRecord> EZAG97TotalRecord::copy() const
{
    // The totals are copied along with the fields of the bases.
    return std::make_shared<EZAG97TotalRecord>(*this);
}

QString EZAG97TotalRecord::className() const
{
    return u"EZAG97TotalRecord"_s;
}

QStringList EZAG97TotalRecord::superclassNames() const
{
    return ezagBases();
}

// Sets this record apart from the payments by its type. It adds no archive keys and no description
// of its own, so those come from EZAGPayment.
Expected<QString, Payment::Error> EZAG97TotalRecord::transactionType() const
{
    return u"97"_s;
}

} // namespace yorvel
