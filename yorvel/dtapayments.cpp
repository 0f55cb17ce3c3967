/*
 * Gives the DTA payment kinds their names, archive form, transaction code and exchange of fields
 * with recipient templates. Reading and writing an archive runs through the class chain: a kind
 * calls its base first and then handles its own keys. For templates, a kind creates a recipient of
 * its matching class, takes values from one into the payment, or writes the payment's values into
 * it. Header values are fixed fillers in DTAPayment; in the DTA827 branch they depend on currency,
 * clearing number and salary flag.
 */
#include "dtapayments.h"

#include "localizedstrings.h"
#include "paymentcodes.h"
#include "recipientkinds.h"
#include "recordcoding.h"
#include "textadditions.h"

using namespace Qt::StringLiterals;
using namespace yorvel::detail;
using tarnwick::platform::Decimal;
using tarnwick::platform::Expected;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;

namespace yorvel {

namespace {

// Names the bases from the nearest up to the root, without the class itself. The strings are kept
// by hand and must follow a change of the class tree. DTAPayment cannot use this list, as it would
// then name itself as its own base.
const QStringList &dtaBases()
{
    static const QStringList bases{u"DTAPayment"_s, u"Payment"_s, u"BKRecord"_s};
    return bases;
}

// For the two kinds one level deeper, which need "DTA827Payment" in front. With dtaBases they
// would no longer count as DTA827 payments for code that tests the names.
const QStringList &dta827Bases()
{
    static const QStringList bases{u"DTA827Payment"_s, u"DTAPayment"_s, u"Payment"_s,
                                   u"BKRecord"_s};
    return bases;
}

// A null account gives an absent text, not an empty one, so callers can tell "no account" from an
// account with an empty text.
std::optional<QString> accountText(const AccountIdPointer &account)
{
    return account ? std::optional<QString>(account->string()) : std::nullopt;
}

std::optional<QString> referenceText(const std::optional<ReferenceNumber> &reference)
{
    return reference ? std::optional<QString>(reference->stringValue()) : std::nullopt;
}

// Shared by DTA830Payment and DTA836Payment, which each hold their own clearing text and BIC flag.
// Both come in by reference and are overwritten even when the recipient has no clearing text. Tax
// code, form code and bank instruction are left alone.
void takeOverBank(const Recipient &recipient, std::optional<QString> &clearing, bool &isBIC,
                  Payment &payment)
{
    // A cast to a reference throws std::bad_cast for a recipient of another kind. It stands first,
    // so the payment is still unchanged in that case.
    const auto &bank = dynamic_cast<const BankInternationalRecipient &>(recipient);
    clearing = bank.recipientClearingString();
    isBIC = bank.isBIC();
    payment.setBeneficiaryAccountId(bank.beneficiaryAccountId());
}

// The reverse of takeOverBank with the same three values. A value added to only one of the two
// would travel in one direction only.
void writeBank(Recipient &recipient, const std::optional<QString> &clearing, bool isBIC,
               const Payment &payment)
{
    auto &bank = dynamic_cast<BankInternationalRecipient &>(recipient);
    bank.setRecipientClearingString(clearing);
    bank.setIsBIC(isBIC);
    bank.setBeneficiaryAccountId(payment.beneficiaryAccountId());
}

} // namespace

// DTAPayment ----------------------------------------------------------------------------------

QString DTAPayment::className() const
{
    return u"DTAPayment"_s;
}

QStringList DTAPayment::superclassNames() const
{
    return {u"Payment"_s, u"BKRecord"_s};
}

void DTAPayment::decode(KeyedDecoder &decoder)
{
    Payment::decode(decoder);
    m_valuta = decoder.decodeObjectOf<QDateTime>(u"Valuta");
    m_exchangeRate = decoder.decodeObjectOf<Decimal>(u"ExchangeRate");
}

// The keys are the archive format and must match those in decode. A key renamed on one side only
// leaves decode without the value.
void DTAPayment::encode(KeyedEncoder &encoder) const
{
    Payment::encode(encoder);
    encoder.encodeObject(u"Valuta", objectOrNothing(m_valuta));
    encoder.encodeObject(u"ExchangeRate", objectOrNothing(m_exchangeRate));
}

bool DTAPayment::hasForeignCurrency() const
{
    // The optional is tested before it is dereferenced, so the order of the two conditions
    // matters. "EUR" gives true; "CHF", an empty text and no currency give false.
    const auto code = currency();
    return isNotEmpty(code) && *code != u"CHF";
}

std::weak_ordering DTAPayment::exportSortCompare(const Payment &other) const
{
    const auto mine = dueDate();
    const auto theirs = other.dueDate();
    // False is less than true, so a payment without a due date sorts before one with a date, and
    // two without dates are equivalent.
    if (!mine || !theirs)
        return mine.has_value() <=> theirs.has_value();
    // This compares instants, so the time of day counts: two payments due on the same day at 08:00
    // and 09:00 in one time zone are not equivalent, and the earlier one sorts first.
    return mine->toMSecsSinceEpoch() <=> theirs->toMSecsSinceEpoch();
}

QString DTAPayment::headerProcessingDate() const
{
    return u"000000"_s;
}

QString DTAPayment::headerRecipientClearingId() const
{
    return QString(12, u' ');
}

QString DTAPayment::headerPaymentType() const
{
    return u"0"_s;
}

QString DTAPayment::description() const
{
    // The call of arg with several texts fills the places in one pass. A "%2" inside the text from
    // Payment::description therefore stays as it is; chained calls with one text each would
    // replace it.
    return u"%1\n  \tvaluta:%2\n   \texchangeRate:%3\n"_s.arg(
        Payment::description(), m_valuta ? m_valuta->toString(Qt::ISODate) : u"(null)"_s,
        m_exchangeRate ? m_exchangeRate->toString() : u"(null)"_s);
}

// DTA826Payment -------------------------------------------------------------------------------

std::shared_ptr<BKRecord> DTA826Payment::copy() const
{
    // Builds the exact class. A concrete kind needs its own override, since an inherited one would
    // construct the base and cut off the derived fields.
    return std::make_shared<DTA826Payment>(*this);
}

QString DTA826Payment::className() const
{
    return u"DTA826Payment"_s;
}

QStringList DTA826Payment::superclassNames() const
{
    return dtaBases();
}

void DTA826Payment::decode(KeyedDecoder &decoder)
{
    DTAPayment::decode(decoder);
    m_checkSum1 = decoder.decodeString(u"CheckSum1");
    m_referenceNumber = decoder.decodeObjectOf<ReferenceNumber>(u"ReferenceNumber");
    // Only an absent value is replaced; an archived empty text stays empty. The default belongs to
    // decoding: a payment fresh from the constructor has no check sum until one is set.
    if (!m_checkSum1)
        m_checkSum1 = u"  "_s;
}

void DTA826Payment::encode(KeyedEncoder &encoder) const
{
    DTAPayment::encode(encoder);
    encoder.encodeObject(u"CheckSum1", objectOrNothing(m_checkSum1));
    encoder.encodeObject(u"ReferenceNumber", objectOrNothing(m_referenceNumber));
}

Expected<QString, Payment::Error> DTA826Payment::transactionType() const
{
    return u"826"_s;
}

// Has to name the class that newTemplate creates and that the two field methods cast to; the four
// change together.
QString DTA826Payment::templateClassName() const
{
    return u"ESRRecipient"_s;
}

std::optional<QString> DTA826Payment::referenceNumberString() const
{
    return referenceText(m_referenceNumber);
}

QString DTA826Payment::messageLabel() const
{
    return localizedStringOrKey(u"ReferenceNo"_s);
}

std::shared_ptr<Recipient> DTA826Payment::newTemplate() const
{
    return ESRRecipient::recipientWithRecipient(nullptr);
}

// Takes the account only. The reference goes from the payment to the template in
// writeRecipientFields, but not back.
void DTA826Payment::takeOverRecipientFields(const Recipient &recipient)
{
    setRecipientAccountId(dynamic_cast<const ESRRecipient &>(recipient).recipientAccountId());
}

void DTA826Payment::writeRecipientFields(Recipient &recipient) const
{
    auto &esr = dynamic_cast<ESRRecipient &>(recipient);
    esr.setRecipientAccountId(recipientAccountId());
    esr.setOcrReference(referenceText(m_referenceNumber));
}

QString DTA826Payment::description() const
{
    return u"%1\n   \tcheckSum1:%2\n   \treferenceNumber:%3\n"_s.arg(
        DTAPayment::description(), textOrNull(m_checkSum1),
        textOrNull(referenceText(m_referenceNumber)));
}

// DTA827Payment -------------------------------------------------------------------------------

std::shared_ptr<BKRecord> DTA827Payment::copy() const
{
    return std::make_shared<DTA827Payment>(*this);
}

QString DTA827Payment::className() const
{
    return u"DTA827Payment"_s;
}

QStringList DTA827Payment::superclassNames() const
{
    return dtaBases();
}

void DTA827Payment::decode(KeyedDecoder &decoder)
{
    DTAPayment::decode(decoder);
    m_recipientClearingId = decoder.decodeObjectOf<ClearingId>(u"RecipientClearingId");
}

void DTA827Payment::encode(KeyedEncoder &encoder) const
{
    DTAPayment::encode(encoder);
    encoder.encodeObject(u"RecipientClearingId", objectOrNothing(m_recipientClearingId));
}

// Worked out at each call, so a later change of the currency changes the code: "EUR" gives "830",
// "CHF" or no currency gives "827". DTA827PzPayment and DTA827BzPayment inherit this.
Expected<QString, Payment::Error> DTA827Payment::transactionType() const
{
    return hasForeignCurrency() ? u"830"_s : u"827"_s;
}

std::optional<QString> DTA827Payment::clearingIDString() const
{
    return m_recipientClearingId ? std::optional<QString>(m_recipientClearingId->string())
                                 : std::nullopt;
}

// The currency is tested before the number, so a payment in "EUR" gives blanks even when a
// clearing number is set. In the domestic case a missing number gives an empty string, not twelve
// blanks.
QString DTA827Payment::headerRecipientClearingId() const
{
    if (hasForeignCurrency())
        return QString(12, u' ');
    return m_recipientClearingId ? m_recipientClearingId->dtaExportString() : QString();
}

// The currency comes first here too: a salary payment in "EUR" gives "0", one in "CHF" gives "1".
QString DTA827Payment::headerPaymentType() const
{
    if (hasForeignCurrency())
        return u"0"_s;
    return isSalaryPayment() ? u"1"_s : u"0"_s;
}

// DTA827PzPayment -----------------------------------------------------------------------------

std::shared_ptr<BKRecord> DTA827PzPayment::copy() const
{
    return std::make_shared<DTA827PzPayment>(*this);
}

QString DTA827PzPayment::className() const
{
    return u"DTA827PzPayment"_s;
}

QStringList DTA827PzPayment::superclassNames() const
{
    return dta827Bases();
}

void DTA827PzPayment::decode(KeyedDecoder &decoder)
{
    DTA827Payment::decode(decoder);
    m_ocrReferenceNumber = decoder.decodeObjectOf<ReferenceNumber>(u"OCRReferenceNumber");
}

void DTA827PzPayment::encode(KeyedEncoder &encoder) const
{
    DTA827Payment::encode(encoder);
    encoder.encodeObject(u"OCRReferenceNumber", objectOrNothing(m_ocrReferenceNumber));
}

QString DTA827PzPayment::templateClassName() const
{
    return u"ESRecipient"_s;
}

std::optional<QString> DTA827PzPayment::referenceNumberString() const
{
    return referenceText(m_ocrReferenceNumber);
}

std::shared_ptr<Recipient> DTA827PzPayment::newTemplate() const
{
    return ESRecipient::recipientWithRecipient(nullptr);
}

void DTA827PzPayment::takeOverRecipientFields(const Recipient &recipient)
{
    const auto &es = dynamic_cast<const ESRecipient &>(recipient);
    setRecipientAccountId(es.recipientAccountId());
    setRecipientClearingId(es.recipientClearingId());
    setBeneficiaryAccountId(es.beneficiaryAccountId());
    // An absent reference becomes one built from an empty text. The field thus holds a value after
    // a take-over, and its presence does not show whether the template had a reference.
    m_ocrReferenceNumber =
        ReferenceNumber(es.ocrReference().value_or(QString()), ReferenceNumber::ShortAccountId::No);
}

void DTA827PzPayment::writeRecipientFields(Recipient &recipient) const
{
    auto &es = dynamic_cast<ESRecipient &>(recipient);
    es.setRecipientAccountId(recipientAccountId());
    es.setRecipientClearingId(recipientClearingId());
    es.setBeneficiaryAccountId(beneficiaryAccountId());
    es.setOcrReference(referenceText(m_ocrReferenceNumber));
    es.setSalaryPayment(isSalaryPayment());
}

// DTA827BzPayment -----------------------------------------------------------------------------

std::shared_ptr<BKRecord> DTA827BzPayment::copy() const
{
    // This kind has no field of its own and uses decode and encode of DTA827Payment. A new field
    // would need overrides of both, each calling DTA827Payment first.
    return std::make_shared<DTA827BzPayment>(*this);
}

QString DTA827BzPayment::className() const
{
    return u"DTA827BzPayment"_s;
}

QStringList DTA827BzPayment::superclassNames() const
{
    return dta827Bases();
}

QString DTA827BzPayment::templateClassName() const
{
    return u"ClearingRecipient"_s;
}

std::optional<QString> DTA827BzPayment::recipientAccountIdString() const
{
    return accountText(beneficiaryAccountId());
}

std::shared_ptr<Recipient> DTA827BzPayment::newTemplate() const
{
    return ClearingRecipient::recipientWithRecipient(nullptr);
}

void DTA827BzPayment::takeOverRecipientFields(const Recipient &recipient)
{
    const auto &clearing = dynamic_cast<const ClearingRecipient &>(recipient);
    setRecipientClearingId(clearing.recipientClearingId());
    setBeneficiaryAccountId(clearing.beneficiaryAccountId());
}

void DTA827BzPayment::writeRecipientFields(Recipient &recipient) const
{
    auto &clearing = dynamic_cast<ClearingRecipient &>(recipient);
    clearing.setRecipientClearingId(recipientClearingId());
    clearing.setBeneficiaryAccountId(beneficiaryAccountId());
    clearing.setSalaryPayment(isSalaryPayment());
}

// DTA830Payment -------------------------------------------------------------------------------

std::shared_ptr<BKRecord> DTA830Payment::copy() const
{
    return std::make_shared<DTA830Payment>(*this);
}

QString DTA830Payment::className() const
{
    return u"DTA830Payment"_s;
}

QStringList DTA830Payment::superclassNames() const
{
    return dtaBases();
}

void DTA830Payment::decode(KeyedDecoder &decoder)
{
    DTAPayment::decode(decoder);
    m_recipientClearingString = decoder.decodeString(u"RecipientClearingString");
    m_isBIC = decoder.decodeBool(u"IsBIC");
    // A number outside the 32-bit range is reduced modulo 2^32, so -1 would arrive as 4294967295.
    // The code is not checked against a list of known ones.
    m_taxCode = static_cast<std::uint32_t>(decoder.decodeInteger(u"TaxCode"));
    m_bankInstruction = decodeStringList(decoder, u"BankInstruction");
}

void DTA830Payment::encode(KeyedEncoder &encoder) const
{
    DTAPayment::encode(encoder);
    encoder.encodeObject(u"RecipientClearingString", objectOrNothing(m_recipientClearingString));
    encoder.encodeBool(u"IsBIC", m_isBIC);
    encoder.encodeInteger(u"TaxCode", m_taxCode);
    encoder.encodeObject(u"BankInstruction", stringListOrNothing(m_bankInstruction));
}

// Fixed, whatever the currency. DTA827Payment can give "830" as well, so the code alone does not
// tell the class of a payment.
Expected<QString, Payment::Error> DTA830Payment::transactionType() const
{
    return u"830"_s;
}

QString DTA830Payment::templateClassName() const
{
    return u"BankInternationalRecipient"_s;
}

std::optional<QString> DTA830Payment::recipientAccountIdString() const
{
    return accountText(beneficiaryAccountId());
}

std::shared_ptr<Recipient> DTA830Payment::newTemplate() const
{
    return BankInternationalRecipient::recipientWithRecipient(nullptr);
}

void DTA830Payment::takeOverRecipientFields(const Recipient &recipient)
{
    takeOverBank(recipient, m_recipientClearingString, m_isBIC, *this);
}

void DTA830Payment::writeRecipientFields(Recipient &recipient) const
{
    writeBank(recipient, m_recipientClearingString, m_isBIC, *this);
}

// DTA836Payment -------------------------------------------------------------------------------

std::shared_ptr<BKRecord> DTA836Payment::copy() const
{
    return std::make_shared<DTA836Payment>(*this);
}

QString DTA836Payment::className() const
{
    return u"DTA836Payment"_s;
}

QStringList DTA836Payment::superclassNames() const
{
    return dtaBases();
}

void DTA836Payment::decode(KeyedDecoder &decoder)
{
    DTAPayment::decode(decoder);
    m_recipientClearingString = decoder.decodeString(u"RecipientClearingString");
    m_isBIC = decoder.decodeBool(u"IsBIC");
    m_taxCode = static_cast<std::uint32_t>(decoder.decodeInteger(u"TaxCode"));
    m_formCode = decoder.decodeInteger(u"FormCode");
}

void DTA836Payment::encode(KeyedEncoder &encoder) const
{
    DTAPayment::encode(encoder);
    encoder.encodeObject(u"RecipientClearingString", objectOrNothing(m_recipientClearingString));
    encoder.encodeBool(u"IsBIC", m_isBIC);
    encoder.encodeInteger(u"TaxCode", m_taxCode);
    encoder.encodeInteger(u"FormCode", m_formCode);
}

Expected<QString, Payment::Error> DTA836Payment::transactionType() const
{
    return u"836"_s;
}

QString DTA836Payment::templateClassName() const
{
    return u"IPIRecipient"_s;
}

std::optional<QString> DTA836Payment::recipientAccountIdString() const
{
    return accountText(beneficiaryAccountId());
}

std::shared_ptr<Recipient> DTA836Payment::newTemplate() const
{
    return IPIRecipient::recipientWithRecipient(nullptr);
}

// Tax code and form code keep their values, because the exchange covers just what takeOverBank
// handles.
void DTA836Payment::takeOverRecipientFields(const Recipient &recipient)
{
    takeOverBank(recipient, m_recipientClearingString, m_isBIC, *this);
}

void DTA836Payment::writeRecipientFields(Recipient &recipient) const
{
    writeBank(recipient, m_recipientClearingString, m_isBIC, *this);
}

QString DTA836Payment::description() const
{
    // The adjacent literals are joined before the suffix applies, so %1 to %5 belong to one
    // pattern. The tax code is printed as the text from dtaTaxCodeToString, the form code as a
    // plain number.
    return u"%1\n   \trecipientClearingString:%2\n   \tisBIC:%3\n   \ttaxCode:%4\n"
           u"   \tformCode:%5\n"_s.arg(DTAPayment::description(),
                                       textOrNull(m_recipientClearingString), flag(m_isBIC),
                                       dtaTaxCodeToString(m_taxCode), QString::number(m_formCode));
}

// DTA890TotalRecord ---------------------------------------------------------------------------

std::shared_ptr<BKRecord> DTA890TotalRecord::copy() const
{
    return std::make_shared<DTA890TotalRecord>(*this);
}

QString DTA890TotalRecord::className() const
{
    return u"DTA890TotalRecord"_s;
}

QStringList DTA890TotalRecord::superclassNames() const
{
    return dtaBases();
}

// Sets the code only; the header values stay the fillers of DTAPayment: "000000", twelve blanks
// and "0".
Expected<QString, Payment::Error> DTA890TotalRecord::transactionType() const
{
    return u"890"_s;
}

} // namespace yorvel
