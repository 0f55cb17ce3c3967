/*
 * Implements the payment templates of the single kinds on top of Recipient and lets one kind be
 * built from another. A constructor given a source has the base copy the shared values, then asks
 * the helpers at the top which account, clearing id or reference the source's class offers, and
 * remakes accounts from their text in the class it needs. Reading, writing and copying treat the
 * base values first and the kind's own afterwards. Equality asks for the same class and mostly for
 * equal addresses, while matching is mostly looser and has different rules from kind to kind.
 */
#include "recipientkinds.h"

#include "esraccountid.h"
#include "localizedstrings.h"
#include "postaccountid.h"
#include "recordcoding.h"
#include "textadditions.h"

using namespace Qt::StringLiterals;
using namespace yorvel::detail;
using tarnwick::platform::Expected;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;

namespace yorvel {

namespace {

// What a source recipient's class offers: a kind takes a value only from a class that has the
// member, whatever the value is.

std::optional<AccountIdPointer> recipientAccountOf(const Recipient *source)
{
    // The answer has two levels: an empty optional means that the class has no such member, while
    // a present one may still hold a null account. A null source fails each cast and gives the
    // empty optional, so the constructors need no test of their own.
    if (const auto *esr = dynamic_cast<const ESRRecipient *>(source))
        return esr->recipientAccountId();
    if (const auto *es = dynamic_cast<const ESRecipient *>(source))
        return es->recipientAccountId();
    if (const auto *ezag32 = dynamic_cast<const EZAG32Recipient *>(source))
        return ezag32->recipientAccountId();
    return std::nullopt;
}

// An IPIRecipient answers through the BankInternationalRecipient cast, being derived from it. An
// ESRRecipient or EZAG32Recipient has no beneficiary account to give.
std::optional<AccountIdPointer> beneficiaryAccountOf(const Recipient *source)
{
    if (const auto *es = dynamic_cast<const ESRecipient *>(source))
        return es->beneficiaryAccountId();
    if (const auto *clearing = dynamic_cast<const ClearingRecipient *>(source))
        return clearing->beneficiaryAccountId();
    if (const auto *bank = dynamic_cast<const BankInternationalRecipient *>(source))
        return bank->beneficiaryAccountId();
    return std::nullopt;
}

// The inner optional is the value itself: an ESRRecipient whose reference is missing gives a
// present answer holding nothing, and the new recipient then takes over the missing reference
// instead of its default "".
std::optional<std::optional<QString>> ocrReferenceOf(const Recipient *source)
{
    if (const auto *esr = dynamic_cast<const ESRRecipient *>(source))
        return esr->ocrReference();
    if (const auto *es = dynamic_cast<const ESRecipient *>(source))
        return es->ocrReference();
    return std::nullopt;
}

std::optional<std::optional<ClearingId>> clearingIdOf(const Recipient *source)
{
    if (const auto *es = dynamic_cast<const ESRecipient *>(source))
        return es->recipientClearingId();
    if (const auto *clearing = dynamic_cast<const ClearingRecipient *>(source))
        return clearing->recipientClearingId();
    return std::nullopt;
}

QString textOf(const AccountIdPointer &account)
{
    return account ? account->string() : QString();
}

/// A new account of class T from the text of the source's account where the source has one,
/// else one of T from the empty text.
template<typename T>
AccountIdPointer accountFrom(const std::optional<AccountIdPointer> &member)
{
    // The result is not null: a class without the member and a null account both lead to the empty
    // text. It is a new object, not shared with the source, and only the text survives the change
    // of class.
    return std::make_shared<T>(member ? textOf(*member) : QString());
}

// A null account equals nothing, not even another null one.
bool accountsEqual(const AccountIdPointer &left, const AccountIdPointer &right)
{
    return left && right && left->isEqualToAccountId(*right);
}

bool clearingsEqual(const std::optional<ClearingId> &left, const std::optional<ClearingId> &right)
{
    return left && right && left->isEqualToClearingId(*right);
}

// Both must be present: "" equals "", but two missing texts are not equal.
bool textsEqual(const std::optional<QString> &left, const std::optional<QString> &right)
{
    return left && right && *left == *right;
}

bool accountValid(const AccountIdPointer &account)
{
    return account && account->isValid();
}

// An empty clearing id is allowed; only one that has been filled in must also be valid.
bool clearingFilledButInvalid(const std::optional<ClearingId> &clearing)
{
    return clearing && clearing->isNotEmpty() && !clearing->isValid();
}

std::optional<QString> accountText(const AccountIdPointer &account)
{
    return account ? std::optional<QString>(account->string()) : std::nullopt;
}

// Compares character by character up to the shorter length: "1234567" and "1234599" give "12345".
QString commonPrefix(const QString &left, const QString &right)
{
    qsizetype length = 0;
    while (length < left.size() && length < right.size() && left.at(length) == right.at(length))
        ++length;
    return left.left(length);
}

} // namespace

// ESRRecipient --------------------------------------------------------------------------------

ESRRecipient::ESRRecipient()
    : ESRRecipient(nullptr)
{}

// The account text of an ESRecipient or EZAG32Recipient is taken over too, remade as an
// ESRAccountId; whether it is valid as one is left to isValid. The reference is "" unless the
// source's class has one.
ESRRecipient::ESRRecipient(const Recipient *source)
    : Recipient(source)
    , m_recipientAccountId(accountFrom<ESRAccountId>(recipientAccountOf(source)))
    , m_ocrReference(QString())
{
    if (const auto reference = ocrReferenceOf(source))
        m_ocrReference = *reference;
}

std::shared_ptr<ESRRecipient> ESRRecipient::recipientWithRecipient(const Recipient *source)
{
    return std::make_shared<ESRRecipient>(source);
}

std::shared_ptr<BKRecord> ESRRecipient::copy() const
{
    auto copy = std::make_shared<ESRRecipient>(*this);
    // A copy starts from the defaults and takes a reference only where there is one.
    if (!m_ocrReference)
        copy->m_ocrReference = QString();
    return copy;
}

QString ESRRecipient::className() const
{
    return u"ESRRecipient"_s;
}

QStringList ESRRecipient::superclassNames() const
{
    return {u"Recipient"_s, u"BKRecord"_s};
}

void ESRRecipient::decode(KeyedDecoder &decoder)
{
    Recipient::decode(decoder);
    m_recipientAccountId = decodeAccountId(decoder, u"RecipientAccountId");
    m_ocrReference = decoder.decodeString(u"OCRReference");
}

void ESRRecipient::encode(KeyedEncoder &encoder) const
{
    Recipient::encode(encoder);
    encoder.encodeObject(u"RecipientAccountId", objectOrNothing(m_recipientAccountId));
    encoder.encodeObject(u"OCRReference", objectOrNothing(m_ocrReference));
}

Expected<bool, BKRecord::Error> ESRRecipient::isValid() const
{
    // recipientCheck overwrites the error text, so it runs first and the account's message is
    // appended to what it wrote. The account is checked even when an address has failed, so the
    // messages add up.
    bool valid = recipientCheck();
    if (!accountValid(m_recipientAccountId)) {
        setErrorText(errorText() + localizedStringOrKey(u"AccountIdInvalid"_s));
        valid = false;
    }
    return valid;
}

// The cast gives access to the account; comparing the class names also rejects a class derived
// from this one. The OCR reference is not compared, so two templates that differ only there are
// equal.
bool ESRRecipient::isEqualToRecipient(const Recipient &other) const
{
    const auto *esr = dynamic_cast<const ESRRecipient *>(&other);
    return esr && other.className() == className() && recipientTest(other) &&
           accountsEqual(m_recipientAccountId, esr->m_recipientAccountId);
}

// The accounts must agree in every case. With a short id, a reference of 16 characters on this
// side, or no beneficiary on this side, that is enough; otherwise the start of the two references
// decides. The addresses are not compared.
bool ESRRecipient::matchesRecipient(const Recipient &other) const
{
    const auto *esr = dynamic_cast<const ESRRecipient *>(&other);
    if (!esr || other.className() != className() ||
        !accountsEqual(m_recipientAccountId, esr->m_recipientAccountId))
        return false;
    const auto *participant = dynamic_cast<const ESRAccountId *>(m_recipientAccountId.get());
    if ((participant && participant->isShortId()) ||
        (m_ocrReference && m_ocrReference->size() == 16) || !hasBeneficiary())
        return true;
    // From here on only the references can decide, so a recipient without one does not match.
    if (!isNotEmpty(m_ocrReference))
        return false;
    // A missing reference on the other side counts as empty, which gives an empty prefix and so no
    // match.
    const QString prefix = commonPrefix(*m_ocrReference, esr->m_ocrReference.value_or(QString()));
    // Six shared leading characters are the least that counts: "12345678" and "12345699" share
    // "123456" and match, while a shared "12345" is too short.
    if (prefix.size() < 6)
        return false;
    // Six leading zeros alone are not enough; one more shared character is needed. "00000012" and
    // "00000034" share only the zeros and do not match, while "00000012" and "00000013" share
    // "0000001" and do.
    if (prefix.startsWith(u"000000"))
        return prefix.size() > 6;
    return true;
}

std::optional<QString> ESRRecipient::displayAccountId() const
{
    return accountText(m_recipientAccountId);
}

void ESRRecipient::copyKindData(Recipient &target) const
{
    // The cast is unchecked: copyDataToRecipient has compared the class names before it calls
    // this.
    auto &esr = static_cast<ESRRecipient &>(target);
    esr.m_recipientAccountId = m_recipientAccountId;
    // Unlike the account, which is assigned even when null, a missing reference leaves the
    // target's own in place.
    if (m_ocrReference)
        esr.m_ocrReference = m_ocrReference;
}

// ESRecipient ---------------------------------------------------------------------------------

ESRecipient::ESRecipient()
    : ESRecipient(nullptr)
{}

// With a source the beneficiary account is an ESRAccountId, even when the source has no such
// member and the text is empty; without one it is a plain, empty AccountId. The recipient account
// is a PostAccountId either way. Clearing id and reference start out present but empty and are
// replaced only if the source's class has them.
ESRecipient::ESRecipient(const Recipient *source)
    : Recipient(source)
    , m_recipientAccountId(accountFrom<PostAccountId>(recipientAccountOf(source)))
    , m_recipientClearingId(ClearingId())
    , m_beneficiaryAccountId(source ? accountFrom<ESRAccountId>(beneficiaryAccountOf(source))
                                    : std::make_shared<AccountId>(QString()))
    , m_ocrReference(QString())
{
    if (const auto clearing = clearingIdOf(source))
        m_recipientClearingId = *clearing;
    if (const auto reference = ocrReferenceOf(source))
        m_ocrReference = *reference;
}

std::shared_ptr<ESRecipient> ESRecipient::recipientWithRecipient(const Recipient *source)
{
    return std::make_shared<ESRecipient>(source);
}

std::shared_ptr<BKRecord> ESRecipient::copy() const
{
    auto copy = std::make_shared<ESRecipient>(*this);
    if (!m_ocrReference)
        copy->m_ocrReference = QString();
    return copy;
}

QString ESRecipient::className() const
{
    return u"ESRecipient"_s;
}

QStringList ESRecipient::superclassNames() const
{
    return {u"Recipient"_s, u"BKRecord"_s};
}

void ESRecipient::decode(KeyedDecoder &decoder)
{
    Recipient::decode(decoder);
    m_recipientAccountId = decodeAccountId(decoder, u"RecipientAccountId");
    m_recipientClearingId = decoder.decodeObjectOf<ClearingId>(u"RecipientClearingId");
    m_beneficiaryAccountId = plainUnlessIBAN(decodeAccountId(decoder, u"BeneficiaryAccountId"));
    m_ocrReference = decoder.decodeString(u"OCRReference");
}

void ESRecipient::encode(KeyedEncoder &encoder) const
{
    Recipient::encode(encoder);
    encoder.encodeObject(u"RecipientAccountId", objectOrNothing(m_recipientAccountId));
    encoder.encodeObject(u"RecipientClearingId", objectOrNothing(m_recipientClearingId));
    encoder.encodeObject(u"BeneficiaryAccountId", objectOrNothing(m_beneficiaryAccountId));
    encoder.encodeObject(u"OCRReference", objectOrNothing(m_ocrReference));
}

Expected<bool, BKRecord::Error> ESRecipient::isValid() const
{
    bool valid = recipientCheck();
    if (!accountValid(m_recipientAccountId)) {
        setErrorText(errorText() + localizedStringOrKey(u"AccountIdInvalid"_s));
        valid = false;
    }
    // The clearing id is part of the beneficiary's side, so it is checked only when there is a
    // beneficiary; one left over while the flag is off does no harm to the result.
    if (hasBeneficiary() && clearingFilledButInvalid(m_recipientClearingId)) {
        setErrorText(errorText() + localizedStringOrKey(u"ClearingIdInvalid"_s));
        valid = false;
    }
    return valid;
}

std::optional<QString> ESRecipient::clearingIDString() const
{
    return m_recipientClearingId ? std::optional<QString>(m_recipientClearingId->string())
                                 : std::nullopt;
}

bool ESRecipient::beneficiaryPartEqual(const ESRecipient &other) const
{
    return clearingsEqual(m_recipientClearingId, other.m_recipientClearingId) &&
           accountsEqual(m_beneficiaryAccountId, other.m_beneficiaryAccountId);
}

bool ESRecipient::isEqualToRecipient(const Recipient &other) const
{
    const auto *es = dynamic_cast<const ESRecipient *>(&other);
    if (!es || other.className() != className())
        return false;
    bool equal =
        recipientTest(other) && accountsEqual(m_recipientAccountId, es->m_recipientAccountId);
    // A reference missing on either side is passed over rather than counted as a difference. An
    // empty one is present and is compared, so "" against "123" is unequal.
    if (m_ocrReference && es->m_ocrReference)
        equal = equal && *m_ocrReference == *es->m_ocrReference;
    // recipientTest has already required both flags to be the same, so asking this side is enough.
    if (hasBeneficiary())
        equal = equal && beneficiaryPartEqual(*es);
    return equal;
}

// The other recipient's account decides the way. If it is filled, the accounts must agree, and
// then the references or the beneficiary part may have to agree too. If it is empty, this side's
// reference settles the matter when filled, and otherwise the beneficiary part does. The addresses
// are not compared.
bool ESRecipient::matchesRecipient(const Recipient &other) const
{
    const auto *es = dynamic_cast<const ESRecipient *>(&other);
    if (!es || other.className() != className())
        return false;
    if (!textOf(es->m_recipientAccountId).isEmpty()) {
        const bool sameAccount = accountsEqual(m_recipientAccountId, es->m_recipientAccountId);
        // Being present is enough here, so two empty references count as equal and the beneficiary
        // is not looked at. The line below is reached only when at least one of the references is
        // missing.
        if (m_ocrReference && es->m_ocrReference)
            return sameAccount && *m_ocrReference == *es->m_ocrReference;
        return hasBeneficiary() ? sameAccount && beneficiaryPartEqual(*es) : sameAccount;
    }
    // With no account to go by, a filled reference must be equal on both sides; an equal
    // beneficiary part does not make up for different references.
    if (m_ocrReference && !m_ocrReference->isEmpty())
        return textsEqual(m_ocrReference, es->m_ocrReference);
    // Neither an account nor a reference is left to compare, so without a beneficiary there is no
    // match, even between two blank recipients.
    return hasBeneficiary() && beneficiaryPartEqual(*es);
}

std::optional<QString> ESRecipient::displayAccountId() const
{
    return accountText(m_recipientAccountId);
}

void ESRecipient::copyKindData(Recipient &target) const
{
    auto &es = static_cast<ESRecipient &>(target);
    es.m_recipientAccountId = m_recipientAccountId;
    es.m_recipientClearingId = m_recipientClearingId;
    es.m_beneficiaryAccountId = m_beneficiaryAccountId;
    if (m_ocrReference)
        es.m_ocrReference = m_ocrReference;
}

QString ESRecipient::description() const
{
    return u"%1\n   \trecipientAccountId:%2\n   \trecipientClearingId:%3\n"
           u"   \tbeneficiaryAccountId:%4\n   \tocrReference:%5\n"_s.arg(
               Recipient::description(), accountOrNull(m_recipientAccountId),
               textOrNull(clearingIDString()), accountOrNull(m_beneficiaryAccountId),
               textOrNull(m_ocrReference));
}

// EZAG32Recipient -----------------------------------------------------------------------------

EZAG32Recipient::EZAG32Recipient()
    : EZAG32Recipient(nullptr)
{}

EZAG32Recipient::EZAG32Recipient(const Recipient *source)
    : Recipient(source)
    , m_recipientAccountId(accountFrom<AccountId>(recipientAccountOf(source)))
{}

std::shared_ptr<EZAG32Recipient> EZAG32Recipient::recipientWithRecipient(const Recipient *source)
{
    return std::make_shared<EZAG32Recipient>(source);
}

std::shared_ptr<BKRecord> EZAG32Recipient::copy() const
{
    return std::make_shared<EZAG32Recipient>(*this);
}

QString EZAG32Recipient::className() const
{
    return u"EZAG32Recipient"_s;
}

QStringList EZAG32Recipient::superclassNames() const
{
    return {u"Recipient"_s, u"BKRecord"_s};
}

void EZAG32Recipient::decode(KeyedDecoder &decoder)
{
    Recipient::decode(decoder);
    m_recipientAccountId = decodeAccountId(decoder, u"RecipientAccountId");
}

void EZAG32Recipient::encode(KeyedEncoder &encoder) const
{
    Recipient::encode(encoder);
    encoder.encodeObject(u"RecipientAccountId", objectOrNothing(m_recipientAccountId));
}

bool EZAG32Recipient::isEqualToRecipient(const Recipient &other) const
{
    const auto *ezag32 = dynamic_cast<const EZAG32Recipient *>(&other);
    return ezag32 && other.className() == className() && recipientTest(other) &&
           accountsEqual(m_recipientAccountId, ezag32->m_recipientAccountId);
}

// The base test compares the class and the recipient names, and the account must agree as well.
// Equal accounts under different names do not match, unlike in ESRRecipient.
bool EZAG32Recipient::matchesRecipient(const Recipient &other) const
{
    const auto *ezag32 = dynamic_cast<const EZAG32Recipient *>(&other);
    return ezag32 && Recipient::matchesRecipient(other) &&
           accountsEqual(m_recipientAccountId, ezag32->m_recipientAccountId);
}

std::optional<QString> EZAG32Recipient::displayAccountId() const
{
    return accountText(m_recipientAccountId);
}

void EZAG32Recipient::copyKindData(Recipient &target) const
{
    static_cast<EZAG32Recipient &>(target).m_recipientAccountId = m_recipientAccountId;
}

// EZAG34Recipient -----------------------------------------------------------------------------

EZAG34Recipient::EZAG34Recipient(const Recipient *source)
    : Recipient(source)
{}

std::shared_ptr<EZAG34Recipient> EZAG34Recipient::recipientWithRecipient(const Recipient *source)
{
    return std::make_shared<EZAG34Recipient>(source);
}

std::shared_ptr<BKRecord> EZAG34Recipient::copy() const
{
    return std::make_shared<EZAG34Recipient>(*this);
}

QString EZAG34Recipient::className() const
{
    return u"EZAG34Recipient"_s;
}

QStringList EZAG34Recipient::superclassNames() const
{
    return {u"Recipient"_s, u"BKRecord"_s};
}

// The base test is enough, as this kind stores no values of its own. className is virtual, so the
// test still tells this kind from the others.
bool EZAG34Recipient::isEqualToRecipient(const Recipient &other) const
{
    return Recipient::isEqualToRecipient(other);
}

bool EZAG34Recipient::matchesRecipient(const Recipient &other) const
{
    return Recipient::matchesRecipient(other);
}

// CashRecipient -------------------------------------------------------------------------------

CashRecipient::CashRecipient(const Recipient *source)
    : Recipient(source)
{
    // Only a cash recipient has this flag to give; from another source, or from none, it keeps its
    // initial value.
    if (const auto *cash = dynamic_cast<const CashRecipient *>(source))
        m_deliverPersonally = cash->m_deliverPersonally;
}

std::shared_ptr<CashRecipient> CashRecipient::recipientWithRecipient(const Recipient *source)
{
    return std::make_shared<CashRecipient>(source);
}

std::shared_ptr<BKRecord> CashRecipient::copy() const
{
    return std::make_shared<CashRecipient>(*this);
}

QString CashRecipient::className() const
{
    return u"CashRecipient"_s;
}

QStringList CashRecipient::superclassNames() const
{
    return {u"Recipient"_s, u"BKRecord"_s};
}

void CashRecipient::decode(KeyedDecoder &decoder)
{
    Recipient::decode(decoder);
    m_deliverPersonally = decoder.decodeBool(u"DeliverPersonally");
}

void CashRecipient::encode(KeyedEncoder &encoder) const
{
    Recipient::encode(encoder);
    encoder.encodeBool(u"DeliverPersonally", m_deliverPersonally);
}

// The base test does not know m_deliverPersonally, so two recipients that differ only in it are
// equal.
bool CashRecipient::isEqualToRecipient(const Recipient &other) const
{
    return Recipient::isEqualToRecipient(other);
}

bool CashRecipient::matchesRecipient(const Recipient &other) const
{
    return Recipient::matchesRecipient(other);
}

void CashRecipient::copyKindData(Recipient &target) const
{
    static_cast<CashRecipient &>(target).m_deliverPersonally = m_deliverPersonally;
}

QString CashRecipient::description() const
{
    return u"%1\n   \tdeliverPersonally:%2\n"_s.arg(Recipient::description(),
                                                    flag(m_deliverPersonally));
}

// ClearingRecipient ---------------------------------------------------------------------------

ClearingRecipient::ClearingRecipient()
    : ClearingRecipient(nullptr)
{}

ClearingRecipient::ClearingRecipient(const Recipient *source)
    : Recipient(source)
    , m_recipientClearingId(ClearingId())
    , m_beneficiaryAccountId(source ? accountFrom<ESRAccountId>(beneficiaryAccountOf(source))
                                    : std::make_shared<AccountId>(QString()))
{
    // The base constructor has copied the source's flag, which may be off. This kind starts out
    // with a beneficiary whatever it is made from, so the flag is set afterwards.
    setHasBeneficiary(true);
    if (const auto clearing = clearingIdOf(source))
        m_recipientClearingId = *clearing;
}

std::shared_ptr<ClearingRecipient>
ClearingRecipient::recipientWithRecipient(const Recipient *source)
{
    return std::make_shared<ClearingRecipient>(source);
}

std::shared_ptr<BKRecord> ClearingRecipient::copy() const
{
    return std::make_shared<ClearingRecipient>(*this);
}

QString ClearingRecipient::className() const
{
    return u"ClearingRecipient"_s;
}

QStringList ClearingRecipient::superclassNames() const
{
    return {u"Recipient"_s, u"BKRecord"_s};
}

void ClearingRecipient::decode(KeyedDecoder &decoder)
{
    // The base part must come first: it reads the archived flag, which the last step then
    // overrules.
    Recipient::decode(decoder);
    m_recipientClearingId = decoder.decodeObjectOf<ClearingId>(u"RecipientClearingId");
    m_beneficiaryAccountId = plainUnlessIBAN(decodeAccountId(decoder, u"BeneficiaryAccountId"));
    // A payment through a bank in Switzerland always has a beneficiary.
    setHasBeneficiary(true);
}

void ClearingRecipient::encode(KeyedEncoder &encoder) const
{
    Recipient::encode(encoder);
    encoder.encodeObject(u"RecipientClearingId", objectOrNothing(m_recipientClearingId));
    encoder.encodeObject(u"BeneficiaryAccountId", objectOrNothing(m_beneficiaryAccountId));
}

Expected<bool, BKRecord::Error> ClearingRecipient::isValid() const
{
    bool valid = recipientCheck();
    // The flag is not asked here, unlike in ESRecipient, since the constructor and decode both
    // turn it on. An empty clearing id passes, and the beneficiary account is not checked.
    if (clearingFilledButInvalid(m_recipientClearingId)) {
        setErrorText(errorText() + localizedStringOrKey(u"ClearingIdInvalid"_s));
        valid = false;
    }
    return valid;
}

std::optional<QString> ClearingRecipient::clearingIDString() const
{
    return m_recipientClearingId ? std::optional<QString>(m_recipientClearingId->string())
                                 : std::nullopt;
}

bool ClearingRecipient::isEqualToRecipient(const Recipient &other) const
{
    const auto *clearing = dynamic_cast<const ClearingRecipient *>(&other);
    return clearing && other.className() == className() && recipientTest(other) &&
           clearingsEqual(m_recipientClearingId, clearing->m_recipientClearingId) &&
           accountsEqual(m_beneficiaryAccountId, clearing->m_beneficiaryAccountId);
}

// Clearing id and account alone identify the template: the addresses may differ, and the salary
// flag is not considered.
bool ClearingRecipient::matchesRecipient(const Recipient &other) const
{
    const auto *clearing = dynamic_cast<const ClearingRecipient *>(&other);
    return clearing && other.className() == className() &&
           clearingsEqual(m_recipientClearingId, clearing->m_recipientClearingId) &&
           accountsEqual(m_beneficiaryAccountId, clearing->m_beneficiaryAccountId);
}

std::optional<QString> ClearingRecipient::displayAccountId() const
{
    return accountText(m_beneficiaryAccountId);
}

void ClearingRecipient::copyKindData(Recipient &target) const
{
    auto &clearing = static_cast<ClearingRecipient &>(target);
    clearing.m_recipientClearingId = m_recipientClearingId;
    clearing.m_beneficiaryAccountId = m_beneficiaryAccountId;
}

QString ClearingRecipient::description() const
{
    return u"%1\n   \trecipientClearingId:%2\n   \tbeneficiaryAccountId:%3\n"_s.arg(
        Recipient::description(), textOrNull(clearingIDString()),
        accountOrNull(m_beneficiaryAccountId));
}

// BankInternationalRecipient ------------------------------------------------------------------

BankInternationalRecipient::BankInternationalRecipient()
    : BankInternationalRecipient(nullptr)
{}

// The beneficiary account keeps its text whichever kind it comes from. The clearing string and
// m_isBIC are taken together, and only from this class or one derived from it, such as
// IPIRecipient; the ClearingId of another kind is not turned into a string, so the bank then has
// to be entered anew.
BankInternationalRecipient::BankInternationalRecipient(const Recipient *source)
    : Recipient(source)
    , m_recipientClearingString(QString())
    , m_beneficiaryAccountId(accountFrom<AccountId>(beneficiaryAccountOf(source)))
{
    setHasBeneficiary(true);
    if (const auto *bank = dynamic_cast<const BankInternationalRecipient *>(source)) {
        m_recipientClearingString = bank->m_recipientClearingString;
        m_isBIC = bank->m_isBIC;
    }
}

std::shared_ptr<BankInternationalRecipient>
BankInternationalRecipient::recipientWithRecipient(const Recipient *source)
{
    return std::make_shared<BankInternationalRecipient>(source);
}

std::shared_ptr<BKRecord> BankInternationalRecipient::copy() const
{
    return std::make_shared<BankInternationalRecipient>(*this);
}

QString BankInternationalRecipient::className() const
{
    return u"BankInternationalRecipient"_s;
}

QStringList BankInternationalRecipient::superclassNames() const
{
    return {u"Recipient"_s, u"BKRecord"_s};
}

void BankInternationalRecipient::decode(KeyedDecoder &decoder)
{
    Recipient::decode(decoder);
    m_recipientClearingString = decoder.decodeString(u"RecipientClearingString");
    m_isBIC = decoder.decodeBool(u"IsBIC");
    m_beneficiaryAccountId = plainUnlessIBAN(decodeAccountId(decoder, u"BeneficiaryAccountId"));
}

void BankInternationalRecipient::encode(KeyedEncoder &encoder) const
{
    Recipient::encode(encoder);
    encoder.encodeObject(u"RecipientClearingString", objectOrNothing(m_recipientClearingString));
    encoder.encodeBool(u"IsBIC", m_isBIC);
    encoder.encodeObject(u"BeneficiaryAccountId", objectOrNothing(m_beneficiaryAccountId));
}

// Shared by equality and matching. A clearing string missing on either side gives false, and so
// does the same string with a different m_isBIC.
bool BankInternationalRecipient::bankPartEqual(const BankInternationalRecipient &other) const
{
    return textsEqual(m_recipientClearingString, other.m_recipientClearingString) &&
           m_isBIC == other.m_isBIC &&
           accountsEqual(m_beneficiaryAccountId, other.m_beneficiaryAccountId);
}

bool BankInternationalRecipient::isEqualToRecipient(const Recipient &other) const
{
    const auto *bank = dynamic_cast<const BankInternationalRecipient *>(&other);
    return bank && other.className() == className() && recipientTest(other) && bankPartEqual(*bank);
}

// Asks for the same recipient name on top of the bank part, which ClearingRecipient does not; the
// rest of the addresses may differ.
bool BankInternationalRecipient::matchesRecipient(const Recipient &other) const
{
    const auto *bank = dynamic_cast<const BankInternationalRecipient *>(&other);
    return bank && Recipient::matchesRecipient(other) && bankPartEqual(*bank);
}

std::optional<QString> BankInternationalRecipient::displayAccountId() const
{
    return accountText(m_beneficiaryAccountId);
}

void BankInternationalRecipient::copyKindData(Recipient &target) const
{
    auto &bank = static_cast<BankInternationalRecipient &>(target);
    bank.m_recipientClearingString = m_recipientClearingString;
    bank.m_isBIC = m_isBIC;
    bank.m_beneficiaryAccountId = m_beneficiaryAccountId;
}

QString BankInternationalRecipient::description() const
{
    return u"%1\n   \trecipientClearingString:%2\n   \tisBIC:%3\n   \tbeneficiaryAccountId:%4\n"_s
        .arg(Recipient::description(), textOrNull(m_recipientClearingString), flag(m_isBIC),
             accountOrNull(m_beneficiaryAccountId));
}

// IPIRecipient --------------------------------------------------------------------------------

IPIRecipient::IPIRecipient()
    : IPIRecipient(nullptr)
{}

// The base constructor carries over the clearing string and m_isBIC when the source is a
// BankInternationalRecipient, so such a template can be turned into this kind without losing its
// bank.
IPIRecipient::IPIRecipient(const Recipient *source)
    : BankInternationalRecipient(source)
{
    setHasBeneficiary(true);
    setBeneficiaryAccountId(accountFrom<AccountId>(beneficiaryAccountOf(source)));
}

std::shared_ptr<IPIRecipient> IPIRecipient::recipientWithRecipient(const Recipient *source)
{
    return std::make_shared<IPIRecipient>(source);
}

std::shared_ptr<BKRecord> IPIRecipient::copy() const
{
    return std::make_shared<IPIRecipient>(*this);
}

QString IPIRecipient::className() const
{
    return u"IPIRecipient"_s;
}

QStringList IPIRecipient::superclassNames() const
{
    return {u"BankInternationalRecipient"_s, u"Recipient"_s, u"BKRecord"_s};
}

// Asks only whether the beneficiary's name, the clearing string and the account text are filled,
// not whether the account or an address is valid. It does not go through recipientCheck and writes
// no error text, and the recipient address is not looked at.
Expected<bool, BKRecord::Error> IPIRecipient::isValid() const
{
    const auto beneficiary = beneficiaryAddress();
    return isNotEmpty(beneficiary ? beneficiary->name() : std::nullopt) &&
           isNotEmpty(recipientClearingString()) &&
           isNotEmpty(beneficiaryAccountId() ? beneficiaryAccountId()->string() : QString());
}

// Does without recipientTest: of the addresses only the beneficiary's name counts, and the salary
// flag is left out. Name and clearing string must be present on both sides; a missing one gives
// false.
bool IPIRecipient::isEqualToRecipient(const Recipient &other) const
{
    const auto *ipi = dynamic_cast<const IPIRecipient *>(&other);
    if (!ipi || other.className() != className())
        return false;
    const auto mine = beneficiaryAddress();
    const auto theirs = ipi->beneficiaryAddress();
    return accountsEqual(beneficiaryAccountId(), ipi->beneficiaryAccountId()) &&
           textsEqual(mine ? mine->name() : std::nullopt, theirs ? theirs->name() : std::nullopt) &&
           textsEqual(recipientClearingString(), ipi->recipientClearingString()) &&
           isBIC() == ipi->isBIC();
}

bool IPIRecipient::matchesRecipient(const Recipient &other) const
{
    return isEqualToRecipient(other);
}

} // namespace yorvel
