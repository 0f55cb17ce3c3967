/*
 * Stores records in a hash by key, answers queries on them and reports changes through the
 * notification center. Adding and changing stamp the caller's record and then store a copy of it,
 * so later edits to that object do not reach the table until it is passed in again. Queries with a
 * condition or a rule run through one filter that copies the matches. Changes made by these
 * methods announce themselves through a shared step that stays quiet while an update bracket is
 * open.
 */
#include "bktable.h"

#include "bkrule.h"
#include "qzdocument.h"

#include <platform/clock.h>
#include <platform/keyedarchive/keyeddecoder.h>
#include <platform/keyedarchive/keyedencoder.h>
#include <platform/notificationcenter.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using tarnwick::platform::ArchivedDictionary;
using tarnwick::platform::Clock;
using tarnwick::platform::Expected;
using tarnwick::platform::KeyedArchive;
using tarnwick::platform::KeyedClassTable;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;
using tarnwick::platform::Unexpected;

namespace yorvel {

QString BKTable::updatedNotification()
{
    return u"BKTableUpdated"_s;
}

BKTable::BKTable(const std::optional<QString> &name)
    : m_name(name)
    , m_sequence(std::make_shared<BKSequence>())
{}

Expected<void, KeyedArchive::Error> BKTable::unarchiveData(const QByteArray &data,
                                                           const KeyedClassTable &classes)
{
    // Everything is decoded into locals and moved into the table only after success, which is what
    // leaves the table untouched by a bad file.
    std::optional<QString> name;
    Records records;
    std::shared_ptr<BKSequence> sequence;
    const auto decoded = KeyedArchive::decode(data, classes, [&](KeyedDecoder &top) {
        name = top.decodeString(u"Name");
        for (const auto &[key, value] :
             top.decodeObjectOf<ArchivedDictionary>(u"Records").value_or(ArchivedDictionary())) {
            // The casts match exact types: a key that is not a 64-bit integer, or a value that is
            // not a shared record, fails the whole file.
            const auto *number = std::any_cast<std::int64_t>(&key);
            const auto *record = std::any_cast<std::shared_ptr<BKRecord>>(&value);
            if (!number || !record) {
                top.fail(KeyedArchive::Code::badValue);
                return;
            }
            // If a key occurs twice, the later record replaces the earlier one.
            records.insert(*number, *record);
        }
        // Without a sequence the pointer stays null, and nextKey() then reports noSequence.
        sequence = top.decodeObjectOf<std::shared_ptr<BKSequence>>(u"Sequence").value_or(nullptr);
    });
    if (!decoded)
        return decoded;
    m_name = name;
    m_records = std::move(records);
    m_sequence = std::move(sequence);
    // Posts directly instead of through changed(), so a load is announced even inside an open
    // update bracket.
    postChangeNotification();
    return {};
}

QByteArray BKTable::archivedData(const KeyedClassTable &classes) const
{
    return KeyedArchive::encode(classes, [this](KeyedEncoder &top) {
        top.encodeObject(u"Name", m_name ? std::any(*m_name) : std::any());
        // The entries follow the order of the hash, so two archives of the same records may list
        // them differently.
        ArchivedDictionary records;
        for (auto it = m_records.cbegin(); it != m_records.cend(); ++it)
            records.emplace_back(it.key(), it.value());
        top.encodeObject(u"Records", records);
        top.encodeObject(u"Sequence", m_sequence ? std::any(m_sequence) : std::any());
    });
}

void BKTable::postChangeNotification()
{
    tarnwick::platform::NotificationCenter::defaultCenter().post(updatedNotification(), this);
}

BKTable::RecordList BKTable::selectAll() const
{
    return RecordList(m_records.cbegin(), m_records.cend());
}

std::shared_ptr<BKRecord> BKTable::selectForKey(std::int64_t key) const
{
    // An unknown key gives a null pointer. Edits made through the returned record change the
    // table's own object and post nothing.
    return m_records.value(key);
}

BKTable::RecordList BKTable::selectActive() const
{
    return selectActiveOrderedBy(nullptr);
}

BKTable::RecordList BKTable::selectActiveOrderedBy(BKComparison ordering) const
{
    return selectWhere(&BKRecord::compareActive, 1, ordering);
}

BKTable::RecordList BKTable::selectWhere(BKCondition condition, const QVariant &value,
                                         BKComparison ordering) const
{
    return copies([&](const BKRecord &record) { return condition(record, value); }, ordering);
}

BKTable::RecordList BKTable::selectWithRule(const BKRuleEvaluating &rule,
                                            BKComparison ordering) const
{
    return copies([&](const BKRecord &record) { return rule.evaluateWithObject(record); },
                  ordering);
}

bool BKTable::dummyConditionWithValue(const BKRecord &, const QVariant &)
{
    return false;
}

BKTable::RecordList BKTable::copies(const std::function<bool(const BKRecord &)> &accept,
                                    BKComparison ordering) const
{
    // The test runs on the stored record, and only accepted ones are copied.
    RecordList selection;
    for (const auto &record : m_records) {
        if (accept(*record))
            selection.push_back(record->copy());
    }
    // Without an ordering the result keeps the undefined order of the hash. With one, records that
    // compare equal still follow that order among themselves, since a stable sort does not settle
    // ties.
    if (ordering) {
        std::stable_sort(selection.begin(), selection.end(),
                         [ordering](const auto &left, const auto &right) {
                             return std::is_lt(ordering(*left, *right));
                         });
    }
    return selection;
}

std::uint64_t BKTable::countAll() const
{
    return std::uint64_t(m_records.size());
}

std::uint32_t BKTable::countActive() const
{
    // Counts on the stored records, which avoids the copies a selection would make.
    return static_cast<std::uint32_t>(std::count_if(
        m_records.cbegin(), m_records.cend(), [](const auto &record) { return record->active(); }));
}

std::uint32_t BKTable::countWithRule(const BKRuleEvaluating &rule) const
{
    return static_cast<std::uint32_t>(
        std::count_if(m_records.cbegin(), m_records.cend(),
                      [&rule](const auto &record) { return rule.evaluateWithObject(*record); }));
}

Expected<void, BKTable::Error> BKTable::add(BKRecord &record)
{
    // The key is drawn before anything else is touched, so a failure leaves both the record and
    // the table as they were.
    if (!record.key()) {
        const auto key = nextKey();
        if (!key)
            return Unexpected(key.error());
        record.setKey(*key);
    }
    if (!record.creationDate())
        record.setCreationDate(Clock::now());
    if (!record.creationUser())
        record.setCreationUser(Clock::loginName());
    // A creation date and user that the record already has are kept, and they replace its
    // modification date and user.
    record.setModificationDate(record.creationDate());
    record.setModificationUser(record.creationUser());
    // A record that brings its own key replaces the one stored under it, and the sequence does not
    // advance.
    m_records.insert(*record.key(), record.copy());
    changed();
    return {};
}

Expected<void, BKTable::Error> BKTable::change(BKRecord &record)
{
    // A record with a key is stored even if the table holds none under that key.
    if (!record.key())
        return add(record);
    record.setModificationDate(Clock::now());
    record.setModificationUser(Clock::loginName());
    m_records.insert(*record.key(), record.copy());
    changed();
    return {};
}

void BKTable::remove(const BKRecord &record)
{
    if (record.key())
        m_records.remove(*record.key());
    // Posted even when no record was removed, for instance for a record without a key.
    changed();
}

Expected<std::int64_t, BKTable::Error> BKTable::nextKey()
{
    if (!m_sequence)
        return Unexpected(Error::noSequence);
    const auto value = m_sequence->nextValue();
    // Running out of values is the only error a sequence reports, so it is mapped without looking
    // at it.
    if (!value)
        return Unexpected(Error::maximumValueReached);
    return *value;
}

void BKTable::beginUpdate()
{
    ++m_updateCount;
}

void BKTable::endUpdate()
{
    // Only the outermost end sees a count of 1: after two begins, the first end lowers 2 to 1 and
    // the second posts. It posts even if nothing changed in between.
    if (m_updateCount == 1)
        postChangeNotification();
    // An end without a begin must not take the count below 0, or changed() would find it different
    // from 0 and stay silent.
    if (m_updateCount > 0)
        --m_updateCount;
}

void BKTable::changed()
{
    if (m_updateCount == 0)
        postChangeNotification();
}

void BKTable::setDocument(QZDocument *document)
{
    // The pointer is a QPointer, so it turns null by itself when the document is destroyed.
    m_document = document;
    // Reaches only the records held at this moment; add(), change() and unarchiveData() do not
    // pass the document on. The const view keeps the loop from detaching a shared hash.
    for (const auto &record : std::as_const(m_records))
        record->setDocument(document);
}

QZDocument *BKTable::document() const
{
    return m_document;
}

QString BKTable::description() const
{
    QStringList records;
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it)
        records.append(u"%1 = %2"_s.arg(it.key()).arg(it.value()->description()));
    // The arguments go in with a single call, so a percent marker inside a name or record text is
    // not replaced.
    return u"<BKTable: 0x%1>\n   \tname:%2\n   \trecords:{%3}\n   \tsequence:%4\n"_s.arg(
        QString::number(reinterpret_cast<quintptr>(this), 16), m_name.value_or(u"(null)"_s),
        records.join(u"; "), m_sequence ? m_sequence->description() : u"(null)"_s);
}

QString describe(BKTable::Error error)
{
    switch (error) {
    case BKTable::Error::maximumValueReached:
        return describe(BKSequence::Error::maximumValueReached);
    case BKTable::Error::noSequence:
        return u"The table has no sequence."_s;
    }
    return {};
}

} // namespace yorvel
