/*
 * Holds one debit account as a record: its defaults, its keyed archive form, its validation and
 * its sort orders. Most fields are optional, and the code keeps a missing value apart from an
 * empty one when it archives and describes the account, but treats both alike when it sorts texts
 * or validates the title and owner. decode and encode mirror each other key by key. isValid
 * collects its messages in the record's error text, and the order functions take plain BKRecord
 * references and cast them back.
 */
#include "debitaccount.h"

#include "bkquery.h"
#include "localizedstrings.h"
#include "postaccountid.h"
#include "qzdocument.h"
#include "recordcoding.h"
#include "textadditions.h"
#include "usersettings.h"

using namespace Qt::StringLiterals;
using namespace yorvel::detail;
using tarnwick::platform::ArchivedImage;
using tarnwick::platform::Decimal;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;

namespace yorvel {

namespace {

// The cast is to a reference, so a record of another type throws std::bad_cast instead of giving
// null. The order functions must therefore be used on debit accounts only.
const DebitAccount &account(const BKRecord &record)
{
    return dynamic_cast<const DebitAccount &>(record);
}

// A missing text sorts like an empty one, in front of the others. The comparison is case-sensitive
// and goes by character code, not by locale.
std::weak_ordering compareTexts(const std::optional<QString> &left,
                                const std::optional<QString> &right)
{
    return QString::compare(left.value_or(QString()), right.value_or(QString())) <=> 0;
}

// Unlike == on two optionals, two missing values count as different here.
template<typename T>
bool equalTexts(const std::optional<T> &left, const std::optional<T> &right)
{
    return left && right && *left == *right;
}

} // namespace

// The texts start out present but empty, not missing. Export path and browser are read from the
// user settings once, at construction, so a later change of the settings does not reach an
// existing account.
DebitAccount::DebitAccount()
    : m_title(QString())
    , m_accountId(std::make_shared<PostAccountId>(QString()))
    , m_clearingId(ClearingId())
    , m_currency(u"CHF"_s)
    , m_owner(Address())
    , m_accountingNo(QString())
    , m_exportPath(userSetting(u"QZUDExportPath"_s))
    , m_webBrowser(userSetting(u"QZUDWebBrowser"_s))
    , m_exportPrefix(u"Tarnwick %y-%m-%d.dta"_s)
    , m_loginURL(QUrl(QString()))
{}

std::shared_ptr<BKRecord> DebitAccount::copy() const
{
    return std::make_shared<DebitAccount>(*this);
}

QString DebitAccount::className() const
{
    return u"DebitAccount"_s;
}

QStringList DebitAccount::superclassNames() const
{
    return {u"BKRecord"_s};
}

BKFieldValue DebitAccount::valueForField(BKField field) const
{
    // Only the title is answered here; the base class handles the other fields.
    if (field == BKField::title)
        return m_title ? BKFieldValue(*m_title) : BKFieldValue();
    return BKRecord::valueForField(field);
}

void DebitAccount::decode(KeyedDecoder &decoder)
{
    // The base part is read first, in the same order as encode writes it. A key changed in one of
    // the two methods alone would lose that field on the next load.
    BKRecord::decode(decoder);
    m_title = decoder.decodeString(u"Title");
    m_type = static_cast<std::uint32_t>(decoder.decodeInteger(u"Type"));
    m_accountId = decodeAccountId(decoder, u"AccountId");
    m_clearingId = decoder.decodeObjectOf<ClearingId>(u"ClearingId");
    m_currency = decoder.decodeString(u"Currency");
    m_owner = decodeAddress(decoder, u"Owner");
    m_accountingNo = decoder.decodeString(u"AccountingNo");
    m_exportPath = decoder.decodeString(u"ExportPath");
    m_webBrowser = decoder.decodeString(u"WebBrowser");
    // Four characters or fewer are rewritten below: "DTA" becomes "DTA %Y-%m-%d.txt". The result
    // is longer than four characters, so saving and loading again does not extend it a second
    // time.
    m_exportPrefix = decoder.decodeString(u"ExportPrefix");
    m_loginURL = decoder.decodeObjectOf<QUrl>(u"LoginURL");
    m_icon = decoder.decodeObjectOf<ArchivedImage>(u"Icon");
    m_isDefault = decoder.decodeBool(u"IsDefault");
    // A short prefix names no file pattern of its own: it becomes the front of a dated text
    // file name. A missing prefix counts as the empty one.
    if (!m_exportPrefix || m_exportPrefix->size() <= 4)
        m_exportPrefix = u"%1 %Y-%m-%d.txt"_s.arg(m_exportPrefix.value_or(QString()));
}

void DebitAccount::encode(KeyedEncoder &encoder) const
{
    BKRecord::encode(encoder);
    // objectOrNothing lets a missing value go into the archive as missing, so the difference from
    // an empty text survives a reload.
    encoder.encodeObject(u"Title", objectOrNothing(m_title));
    encoder.encodeInteger(u"Type", m_type);
    encoder.encodeObject(u"AccountId", objectOrNothing(m_accountId));
    encoder.encodeObject(u"ClearingId", objectOrNothing(m_clearingId));
    encoder.encodeObject(u"Currency", objectOrNothing(m_currency));
    encoder.encodeObject(u"Owner", objectOrNothing(m_owner));
    encoder.encodeObject(u"AccountingNo", objectOrNothing(m_accountingNo));
    encoder.encodeObject(u"ExportPath", objectOrNothing(m_exportPath));
    encoder.encodeObject(u"WebBrowser", objectOrNothing(m_webBrowser));
    encoder.encodeObject(u"ExportPrefix", objectOrNothing(m_exportPrefix));
    encoder.encodeObject(u"LoginURL", objectOrNothing(m_loginURL));
    encoder.encodeObject(u"Icon", objectOrNothing(m_icon));
    encoder.encodeBool(u"IsDefault", m_isDefault);
}

tarnwick::platform::Expected<bool, BKRecord::Error> DebitAccount::isValid() const
{
    BKRule rule = BKRule::isActiveRule();
    // The query combines this title with the record's own key; a record without a key passes an
    // unset number.
    rule.addRuleForStringField(BKField::title, 4, m_title);
    rule.addRuleForNumberField(BKField::key, 5,
                               key() ? std::optional<Decimal>(Decimal(*key())) : std::nullopt);
    // Without a document there is nothing to search, and the title counts as free.
    const bool titleTaken =
        document() && !document()->processQuery(BKQuery(u"QZDebitAccounts"_s, rule)).empty();

    // The messages are joined one after the other instead of stopping at the first, so one call
    // reports all the problems it finds.
    QString text;
    // A missing text counts as empty here: an account without title or owner is not valid.
    if (!m_title || isEmpty(m_title))
        text += localizedStringOrKey(u"TitleEmpty"_s);
    if (titleTaken)
        text += localizedStringOrKey(u"AccountTitleExists"_s);
    if (m_accountId && m_accountId->isValid()) {
        // The Swiss IBAN message is asked for only when the id is valid in general but looks like
        // a Swiss IBAN without being one.
        if (!m_accountId->isSwissIBAN() && m_accountId->maybeSwissIBAN())
            text += m_accountId->swissIBANError();
    } else {
        text += localizedStringOrKey(u"AccountIdInvalid"_s);
    }
    // Type 1 is the only type that needs a clearing number; for the others a missing or wrong one
    // is accepted.
    if (m_type == 1 && !(m_clearingId && m_clearingId->isValid()))
        text += localizedStringOrKey(u"ClearingIdInvalid"_s);
    const std::optional<Address> owner = m_owner;
    if (!owner || !owner->name() || isEmpty(owner->name()))
        text += localizedStringOrKey(u"NameEmpty"_s);
    if (!owner || !owner->postCode() || isEmpty(owner->postCode()))
        text += localizedStringOrKey(u"PostCodeEmpty"_s);
    if (!owner || !owner->town() || isEmpty(owner->town()))
        text += localizedStringOrKey(u"TownEmpty"_s);
    // The text is set on success too, which clears the messages of an earlier call. An invalid
    // account comes back as the value false, not as the Error of the Expected.
    setErrorText(text);
    return text.isEmpty();
}

// Compares what identifies the account. Export settings, web browser, login address, icon and
// default flag are left out, so accounts that differ only in those are equal. A part missing on
// either side makes the result false, even when it is missing on both.
bool DebitAccount::isEqualToDebitAccount(const DebitAccount &other) const
{
    const bool sameAccount =
        m_accountId && other.m_accountId && m_accountId->isEqualToAccountId(*other.m_accountId);
    // Clearing numbers match by display form, so "08390" and "8390" are the same here.
    const bool sameClearing = m_clearingId && other.m_clearingId &&
                              m_clearingId->isEqualToClearingId(*other.m_clearingId);
    const bool sameOwner = m_owner && other.m_owner && m_owner->isEqualToAddress(*other.m_owner);
    return equalTexts(m_title, other.m_title) && m_type == other.m_type && sameAccount &&
           sameClearing && equalTexts(m_currency, other.m_currency) && sameOwner &&
           equalTexts(m_accountingNo, other.m_accountingNo);
}

bool DebitAccount::compareAccountId(const AccountId &accountId) const
{
    // An account without an id matches nothing.
    return m_accountId && m_accountId->isEqualToAccountId(accountId);
}

std::weak_ordering DebitAccount::orderByTitle(const BKRecord &left, const BKRecord &right)
{
    return compareTexts(account(left).m_title, account(right).m_title);
}

std::weak_ordering DebitAccount::orderByAccountId(const BKRecord &left, const BKRecord &right)
{
    // The ids are compared as text, not as numbers: "10" comes before "9".
    return compareTexts(account(left).accountIdString(), account(right).accountIdString());
}

std::weak_ordering DebitAccount::orderByCurrency(const BKRecord &left, const BKRecord &right)
{
    return compareTexts(account(left).m_currency, account(right).m_currency);
}

std::weak_ordering DebitAccount::orderByClearingId(const BKRecord &left, const BKRecord &right)
{
    const auto &first = account(left).m_clearingId;
    const auto &second = account(right).m_clearingId;
    // Accounts without a clearing number come first. Two present ones go by integer value, so
    // "08390" and "8390" tie.
    const std::weak_ordering clearing = first && second ? first->compare(*second)
                                        : first         ? std::weak_ordering::greater
                                        : second        ? std::weak_ordering::less
                                                        : std::weak_ordering::equivalent;
    // Ties, including two missing numbers, are settled by the account id, which keeps the accounts
    // of one bank in order.
    return std::is_eq(clearing) ? orderByAccountId(left, right) : clearing;
}

std::optional<QString> DebitAccount::accountIdString() const
{
    return m_accountId ? std::optional<QString>(m_accountId->string()) : std::nullopt;
}

std::optional<QString> DebitAccount::clearingIdString() const
{
    return m_clearingId ? std::optional<QString>(m_clearingId->string()) : std::nullopt;
}

QString DebitAccount::description() const
{
    // Each arg call fills the lowest-numbered places still open: two texts, then the type as a
    // number, then places 4 to 10, then 11 to 14. A new field therefore needs its number and its
    // argument at the same point of the sequence. The icon shows only whether there is one.
    return u"%1\n   \ttitle:%2\n   \ttype:%3\n   \taccountId:%4\n   \tclearingId:%5\n   "
           u"\tcurrency:%6\n   \towner:%7\n   \taccountingNo:%8\n   \texportPath:%9\n   "
           u"\twebBrowser:%10\n   \texportPrefix:%11\n   \tloginURL:%12\n   \ticon:%13\n   "
           u"\tisDefault:%14"_s.arg(BKRecord::description(), textOrNull(m_title))
               .arg(m_type)
               .arg(accountOrNull(m_accountId), textOrNull(clearingIdString()),
                    textOrNull(m_currency), m_owner ? m_owner->description() : u"(null)"_s,
                    textOrNull(m_accountingNo), textOrNull(m_exportPath), textOrNull(m_webBrowser))
               .arg(textOrNull(m_exportPrefix), m_loginURL ? m_loginURL->toString() : u"(null)"_s,
                    m_icon ? u"<image>"_s : u"(null)"_s, flag(m_isDefault));
}

} // namespace yorvel
