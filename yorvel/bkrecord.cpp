/*
 * Holds a record's key, active flag and change stamps, and moves them to and from a keyed archive.
 * The `recordKeys` table pairs an archive key with one reader and one writer, and decode() and
 * encode() both walk it from top to bottom. Rule items reach the values through valueForField(),
 * which answers an empty variant for a field this class lacks. isValid() gives an error here
 * instead of a verdict, so a derived class must override it to be validated.
 */
#include "bkrecord.h"

#include "archivekeys.h"
#include "qzdocument.h"

#include <platform/text.h>

using namespace Qt::StringLiterals;
using tarnwick::platform::Decimal;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;

namespace yorvel {

namespace {

template<typename T>
std::any objectOrNothing(const std::optional<T> &value)
{
    return value ? std::any(*value) : std::any();
}

// The row order is the order in which the keys are written. The lambdas capture nothing, which
// lets them convert to the plain function pointers of ArchiveKey.
constexpr ArchiveKey<BKRecord> recordKeys[] = {
    {u"Key",
     [](BKRecord &r, KeyedDecoder &d, QStringView k) {
         r.setKey(d.decodeObjectOf<std::int64_t>(k));
     },
     [](const BKRecord &r, KeyedEncoder &e, QStringView k) {
         e.encodeObject(k, objectOrNothing(r.key()));
     }},
    {u"Active", [](BKRecord &r, KeyedDecoder &d, QStringView k) { r.setActive(d.decodeBool(k)); },
     [](const BKRecord &r, KeyedEncoder &e, QStringView k) { e.encodeBool(k, r.active()); }},
    {u"CreationDate",
     [](BKRecord &r, KeyedDecoder &d, QStringView k) {
         r.setCreationDate(d.decodeObjectOf<QDateTime>(k));
     },
     [](const BKRecord &r, KeyedEncoder &e, QStringView k) {
         e.encodeObject(k, objectOrNothing(r.creationDate()));
     }},
    {u"CreationUser",
     [](BKRecord &r, KeyedDecoder &d, QStringView k) { r.setCreationUser(d.decodeString(k)); },
     [](const BKRecord &r, KeyedEncoder &e, QStringView k) {
         e.encodeObject(k, objectOrNothing(r.creationUser()));
     }},
    {u"ModificationDate",
     [](BKRecord &r, KeyedDecoder &d, QStringView k) {
         r.setModificationDate(d.decodeObjectOf<QDateTime>(k));
     },
     [](const BKRecord &r, KeyedEncoder &e, QStringView k) {
         e.encodeObject(k, objectOrNothing(r.modificationDate()));
     }},
    {u"ModificationUser",
     [](BKRecord &r, KeyedDecoder &d, QStringView k) { r.setModificationUser(d.decodeString(k)); },
     [](const BKRecord &r, KeyedEncoder &e, QStringView k) {
         e.encodeObject(k, objectOrNothing(r.modificationUser()));
     }},
};

QString textOrNull(const std::optional<QString> &text)
{
    return text.value_or(u"(null)"_s);
}

QString dateOrNull(const std::optional<QDateTime> &date)
{
    return date ? date->toString(Qt::ISODate) : u"(null)"_s;
}

} // namespace

// Written out because a defaulted copy would carry m_errorText along. A member added to the class
// must be added here too.
BKRecord::BKRecord(const BKRecord &other)
    : m_active(other.m_active)
    , m_key(other.m_key)
    , m_creationDate(other.m_creationDate)
    , m_creationUser(other.m_creationUser)
    , m_modificationDate(other.m_modificationDate)
    , m_modificationUser(other.m_modificationUser)
    , m_document(other.m_document)
{}

BKRecord::~BKRecord() = default;

// Makes a plain BKRecord, so a derived class must override this or its copies lose the derived
// part.
std::shared_ptr<BKRecord> BKRecord::copy() const
{
    return std::make_shared<BKRecord>(*this);
}

QString BKRecord::className() const
{
    return u"BKRecord"_s;
}

QStringList BKRecord::superclassNames() const
{
    return {};
}

tarnwick::platform::Expected<bool, BKRecord::Error> BKRecord::isValid() const
{
    return tarnwick::platform::Unexpected(Error::isValidNotImplemented);
}

BKFieldValue BKRecord::valueForField(BKField field) const
{
    switch (field) {
    case BKField::active:
        return m_active;
    case BKField::key:
        // The key is widened to Decimal, the kind BKNumberRuleItem looks for; a BKIntRuleItem on
        // `key` therefore refuses the record. Without a key the variant stays empty.
        return m_key ? BKFieldValue(Decimal(*m_key)) : BKFieldValue();
    case BKField::undefined:
    case BKField::title:
    case BKField::status:
    case BKField::inArchive:
    case BKField::debitAccountKey:
    case BKField::payInstructionKey:
        break;
    }
    return {};
}

void BKRecord::decode(KeyedDecoder &decoder)
{
    m_active = false;
    // BKRecord has to be named, since the array converts to a span only once T is known.
    decodeKeys<BKRecord>(*this, decoder, recordKeys);
    // Messages from validating the earlier values no longer apply.
    m_errorText.clear();
}

void BKRecord::encode(KeyedEncoder &encoder) const
{
    encodeKeys<BKRecord>(*this, encoder, recordKeys);
}

QZDocument *BKRecord::document() const
{
    // QPointer turns null when the document is destroyed, so callers must expect null.
    return m_document;
}

void BKRecord::setDocument(QZDocument *document)
{
    m_document = document;
}

QString BKRecord::errorDescription() const
{
    return tarnwick::platform::trimWhiteSpaceAndLineBreaks(m_errorText);
}

bool BKRecord::compareActive(const BKRecord &record, const QVariant &number)
{
    // The flag counts as 1 or 0, so the number 2 matches no record, while an invalid QVariant
    // converts to 0 and matches the inactive ones.
    return (record.active() ? 1 : 0) == number.toLongLong();
}

QString BKRecord::description() const
{
    // One arg() call fills all places in a single pass, so a user name containing "%7" stays as it
    // is. className() is virtual and names the derived class if that overrides it.
    return u"<%1: 0x%2>\n   \tkey:%3\n   \tactive:%4\n   \tcreationDate:%5\n   \tcreationUser:%6\n"
           u"   \tmodificationDate:%7\n   \tmodificationUser:%8\n"_s.arg(
               className(), QString::number(reinterpret_cast<quintptr>(this), 16),
               m_key ? QString::number(*m_key) : u"(null)"_s, QString::number(m_active ? 1 : 0),
               dateOrNull(m_creationDate), textOrNull(m_creationUser),
               dateOrNull(m_modificationDate), textOrNull(m_modificationUser));
}

QString describe(BKRecord::Error error)
{
    switch (error) {
    case BKRecord::Error::isValidNotImplemented:
        return u"-isValid not implemented."_s;
    }
    return {};
}

} // namespace yorvel
