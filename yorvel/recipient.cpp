/*
 * Holds the values shared by the payment templates and the work done on them: archiving, checking,
 * comparing, copying and sorting. The derived kinds mostly call the base method first and then
 * treat their own members. An optional member can be missing as well as empty, and the two differ:
 * a missing address equals nothing, while the sort functions take a missing text for an empty one.
 * Copying values into another recipient ends in copyKindData, which relies on the class test made
 * before it.
 */
#include "recipient.h"

#include "localizedstrings.h"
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

// The sort functions are handed plain records; one that is no Recipient makes this reference cast
// throw std::bad_cast.
const Recipient &recipient(const BKRecord &record)
{
    return dynamic_cast<const Recipient &>(record);
}

// A missing text sorts as an empty one, ahead of the filled ones. The order goes by character
// code, not by locale, and minds the case: "Zug" comes before "aarau".
std::weak_ordering compareTexts(const std::optional<QString> &left,
                                const std::optional<QString> &right)
{
    return QString::compare(left.value_or(QString()), right.value_or(QString())) <=> 0;
}

std::optional<QString> nameOf(const std::optional<Address> &address)
{
    return address ? address->name() : std::nullopt;
}

bool addressValid(const std::optional<Address> &address)
{
    return address && address->isValid();
}

// Two missing addresses are not equal, so a recipient without a recipient address is not even
// equal to its own copy.
bool addressesEqual(const std::optional<Address> &left, const std::optional<Address> &right)
{
    return left && right && left->isEqualToAddress(*right);
}

} // namespace

QString Recipient::Error::text() const
{
    switch (code) {
    case Code::recipientClassDoesNotMatch:
        return u"%1: Recipient class does not match."_s.arg(method);
    case Code::viewClassNotImplemented:
        return u"Recipient: -viewClass not implemented."_s;
    }
    return {};
}

Recipient::Recipient()
    : Recipient(nullptr)
{}

// Without a source each optional is present but empty or at its default. With one, the members are
// taken as they are, missing ones included, except the currency, which falls back to "CHF". The
// copy constructor used by copy() has no such fallback.
Recipient::Recipient(const Recipient *source)
    : BKRecord(source ? BKRecord(*source) : BKRecord())
    , m_title(QString())
    , m_recipientAddress(Address())
    , m_beneficiaryAddress(Address())
    , m_amount(Decimal(0))
    , m_currency(u"CHF"_s)
    , m_accountingText(QString())
    , m_accountingCreditId(QString())
{
    if (!source)
        return;
    m_title = source->m_title;
    m_recipientAddress = source->m_recipientAddress;
    m_beneficiaryAddress = source->m_beneficiaryAddress;
    m_hasBeneficiary = source->m_hasBeneficiary;
    m_accountingText = source->m_accountingText;
    m_accountingCreditId = source->m_accountingCreditId;
    m_amount = source->m_amount;
    m_salaryPayment = source->m_salaryPayment;
    m_currency = source->m_currency.value_or(u"CHF"_s);
}

std::shared_ptr<Recipient> Recipient::recipientWithRecipient(const Recipient *source)
{
    return std::make_shared<Recipient>(source);
}

std::shared_ptr<BKRecord> Recipient::copy() const
{
    return std::make_shared<Recipient>(*this);
}

QString Recipient::className() const
{
    return u"Recipient"_s;
}

QStringList Recipient::superclassNames() const
{
    return {u"BKRecord"_s};
}

void Recipient::decode(KeyedDecoder &decoder)
{
    BKRecord::decode(decoder);
    const std::int64_t version = decoder.decodeInteger(u"RecipientVersion");
    m_title = decoder.decodeString(u"Title");
    m_recipientAddress = decodeAddress(decoder, u"RecipientAddress");
    m_hasBeneficiary = decoder.decodeBool(u"HasBeneficiary");
    m_beneficiaryAddress = decodeAddress(decoder, u"BeneficiaryAddress");
    // Title, addresses and beneficiary flag are read above for both formats. The return leaves
    // only the base part: a kind's own decode still goes on to read its keys.
    if (version <= 0) {
        // Records of the first format had none of these values: whatever the archive holds
        // under their keys is not theirs.
        m_accountingText = QString();
        m_accountingCreditId = QString();
        m_amount = Decimal(0);
        m_currency = u"CHF"_s;
        m_salaryPayment = false;
        return;
    }
    // Control characters are removed only here, on reading; the setter and encode keep the text as
    // it is.
    m_accountingText = stringWithoutControlCharacters(decoder.decodeString(u"AccountingText"));
    m_accountingCreditId = decoder.decodeString(u"AccountingCreditId");
    m_amount = decoder.decodeObjectOf<Decimal>(u"Amount");
    m_currency = decoder.decodeString(u"Currency");
    m_salaryPayment = decoder.decodeBool(u"SalaryPayment");
}

void Recipient::encode(KeyedEncoder &encoder) const
{
    BKRecord::encode(encoder);
    // Every record is written as version 1, so one read in the first format is saved with the
    // defaults that decode gave it and is read in full the next time.
    encoder.encodeInteger(u"RecipientVersion", 1);
    encoder.encodeObject(u"Title", objectOrNothing(m_title));
    encoder.encodeObject(u"RecipientAddress", objectOrNothing(m_recipientAddress));
    encoder.encodeBool(u"HasBeneficiary", m_hasBeneficiary);
    encoder.encodeObject(u"BeneficiaryAddress", objectOrNothing(m_beneficiaryAddress));
    encoder.encodeObject(u"AccountingText", objectOrNothing(m_accountingText));
    encoder.encodeObject(u"AccountingCreditId", objectOrNothing(m_accountingCreditId));
    encoder.encodeObject(u"Amount", objectOrNothing(m_amount));
    encoder.encodeObject(u"Currency", objectOrNothing(m_currency));
    encoder.encodeBool(u"SalaryPayment", m_salaryPayment);
}

// Gathers the messages for both addresses instead of stopping at the first, and sets the error
// text even when both are valid, which clears older messages. A kind with further checks must
// therefore call this first and append to the text afterwards. The beneficiary address counts only
// while the flag is set.
bool Recipient::recipientCheck() const
{
    QString text;
    bool valid = true;
    if (!addressValid(m_recipientAddress)) {
        text += localizedStringOrKey(u"RecipientAddressInvalid"_s);
        valid = false;
    }
    if (m_hasBeneficiary && !addressValid(m_beneficiaryAddress)) {
        text += localizedStringOrKey(u"BeneficiaryAddressInvalid"_s);
        valid = false;
    }
    setErrorText(text);
    return valid;
}

// An invalid recipient is the value false, not an error; the reasons are in the error text.
Expected<bool, BKRecord::Error> Recipient::isValid() const
{
    return recipientCheck();
}

// Title, amount, currency and accounting texts play no part. A beneficiary address left over while
// the flag is off is ignored as well.
bool Recipient::recipientTest(const Recipient &other) const
{
    return addressesEqual(m_recipientAddress, other.m_recipientAddress) &&
           m_hasBeneficiary == other.m_hasBeneficiary && m_salaryPayment == other.m_salaryPayment &&
           (!m_hasBeneficiary || addressesEqual(m_beneficiaryAddress, other.m_beneficiaryAddress));
}

bool Recipient::isEqualToRecipient(const Recipient &other) const
{
    return className() == other.className() && recipientTest(other);
}

// Only the names count, not the rest of the addresses. Both must be present; two empty names
// match.
bool Recipient::matchesRecipient(const Recipient &other) const
{
    const auto mine = nameOf(m_recipientAddress);
    const auto theirs = nameOf(other.m_recipientAddress);
    return className() == other.className() && mine && theirs && *mine == *theirs;
}

Expected<void, Recipient::Error> Recipient::copyDataToRecipient(Recipient &target) const
{
    // This test is what makes the static_cast in the copyKindData overrides valid. Standing before
    // the first assignment, it leaves a refused target unchanged.
    if (target.className() != className())
        return Unexpected(
            Error{Error::Code::recipientClassDoesNotMatch, u"-[Recipient copyDataToRecipient:]"_s});
    // Only the recipient's values are written; the target keeps its own record data, such as its
    // key.
    target.m_title = m_title;
    target.m_recipientAddress = m_recipientAddress;
    target.m_beneficiaryAddress = m_beneficiaryAddress;
    target.m_hasBeneficiary = m_hasBeneficiary;
    target.m_accountingText = m_accountingText;
    target.m_accountingCreditId = m_accountingCreditId;
    target.m_amount = m_amount;
    target.m_currency = m_currency;
    target.m_salaryPayment = m_salaryPayment;
    copyKindData(target);
    return {};
}

void Recipient::copyKindData(Recipient &) const
{}

Expected<QString, Recipient::Error> Recipient::viewClass() const
{
    return Unexpected(Error{Error::Code::viewClassNotImplemented, {}});
}

std::optional<QString> Recipient::displayName() const
{
    if (isNotEmpty(m_title))
        return m_title;
    return nameOf(m_hasBeneficiary ? m_beneficiaryAddress : m_recipientAddress);
}

std::optional<QString> Recipient::displayPostCode() const
{
    const auto &address = m_hasBeneficiary ? m_beneficiaryAddress : m_recipientAddress;
    return address ? address->postCode() : std::nullopt;
}

std::optional<QString> Recipient::displayTown() const
{
    const auto &address = m_hasBeneficiary ? m_beneficiaryAddress : m_recipientAddress;
    return address ? address->town() : std::nullopt;
}

std::optional<QString> Recipient::displayAccountId() const
{
    return QString();
}

// Goes by the address names alone; the title, which orderByDisplayName prefers, is not looked at.
std::weak_ordering Recipient::orderByName(const BKRecord &left, const BKRecord &right)
{
    const Recipient &first = recipient(left);
    const Recipient &second = recipient(right);
    // The receiver's flag decides which address both sides show.
    if (first.m_hasBeneficiary)
        return compareTexts(nameOf(first.m_beneficiaryAddress),
                            nameOf(second.m_beneficiaryAddress));
    return compareTexts(nameOf(first.m_recipientAddress), nameOf(second.m_recipientAddress));
}

std::weak_ordering Recipient::orderByDisplayName(const BKRecord &left, const BKRecord &right)
{
    return compareTexts(recipient(left).displayName(), recipient(right).displayName());
}

std::weak_ordering Recipient::orderByDisplayPostCode(const BKRecord &left, const BKRecord &right)
{
    return compareTexts(recipient(left).displayPostCode(), recipient(right).displayPostCode());
}

std::weak_ordering Recipient::orderByDisplayTown(const BKRecord &left, const BKRecord &right)
{
    return compareTexts(recipient(left).displayTown(), recipient(right).displayTown());
}

// displayAccountId is virtual, so each side gives the text of its own kind, and a side without an
// account sorts as empty.
std::weak_ordering Recipient::orderByDisplayAccountId(const BKRecord &left, const BKRecord &right)
{
    return compareTexts(recipient(left).displayAccountId(), recipient(right).displayAccountId());
}

QString Recipient::description() const
{
    const auto address = [](const std::optional<Address> &value) {
        return value ? value->description() : u"(null)"_s;
    };
    // The first arg call fills %1 to %9 and the second fills %10, so the values must stand in the
    // order of the numbers.
    return u"%1\n   \ttitle:%2\n   \trecipientAddress:%3\n   \thasBeneficiary:%4\n"
           u"   \tbeneficiaryAddress:%5\n   \taccountingText:%6\n   \taccountingCreditId:%7\n"
           u"   \tamount:%8\n   \tcurrency:%9\n   \tsalaryPayment:%10\n"_s
               .arg(BKRecord::description(), textOrNull(m_title), address(m_recipientAddress),
                    flag(m_hasBeneficiary), address(m_beneficiaryAddress),
                    textOrNull(m_accountingText), textOrNull(m_accountingCreditId),
                    m_amount ? m_amount->toString() : u"(null)"_s, textOrNull(m_currency))
               .arg(flag(m_salaryPayment));
}

} // namespace yorvel
