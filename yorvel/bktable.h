#pragma once

#include "bkrecord.h"
#include "bksequence.h"
#include "yorvel_export.h"

#include <platform/expected.h>
#include <platform/keyedarchive/keyedarchive.h>

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace yorvel {

class BKRuleEvaluating;
class QZDocument;

/// One table of a former-edition document: records by key, and the sequence that hands out new
/// keys. `selectAll` and `selectForKey` hand out the stored records; every other selection hands
/// out copies. Each change posts "BKTableUpdated" unless an update bracket is open.
class YORVEL_EXPORT BKTable {
public:
    enum class Error { maximumValueReached, noSequence };
    using Records = QHash<std::int64_t, std::shared_ptr<BKRecord>>;
    using RecordList = std::vector<std::shared_ptr<BKRecord>>;

    static QString updatedNotification();

    /// No records and a new sequence.
    explicit BKTable(const std::optional<QString> &name = QString());
    BKTable(const BKTable &) = delete;
    BKTable &operator=(const BKTable &) = delete;

    /// Replaces name, records and sequence by those of a member file ("Name", "Records",
    /// "Sequence"; an absent key leaves none), then posts the change notification. A file that
    /// cannot be decoded changes nothing.
    tarnwick::platform::Expected<void, tarnwick::platform::KeyedArchive::Error>
    unarchiveData(const QByteArray &data, const tarnwick::platform::KeyedClassTable &classes);
    /// The table as a member file: "Name", "Records" and "Sequence".
    QByteArray archivedData(const tarnwick::platform::KeyedClassTable &classes) const;
    void postChangeNotification();

    /// The stored records, in no defined order.
    RecordList selectAll() const;
    std::shared_ptr<BKRecord> selectForKey(std::int64_t key) const;
    RecordList selectActive() const;
    RecordList selectActiveOrderedBy(BKComparison ordering) const;
    /// Copies of the records for which the condition holds with the value, sorted when an
    /// ordering is given.
    RecordList selectWhere(BKCondition condition, const QVariant &value,
                           BKComparison ordering = nullptr) const;
    RecordList selectWithRule(const BKRuleEvaluating &rule, BKComparison ordering = nullptr) const;
    /// A condition that holds for no record.
    static bool dummyConditionWithValue(const BKRecord &record, const QVariant &value);

    std::uint64_t countAll() const;
    std::uint32_t countActive() const;
    std::uint32_t countWithRule(const BKRuleEvaluating &rule) const;

    /// Gives the record a key, its creation date and user and the same modification date and
    /// user where it has none, and stores a copy under its key.
    tarnwick::platform::Expected<void, Error> add(BKRecord &record);
    /// Stamps the modification date and user and stores a copy; a record without key is added.
    tarnwick::platform::Expected<void, Error> change(BKRecord &record);
    void remove(const BKRecord &record);
    tarnwick::platform::Expected<std::int64_t, Error> nextKey();

    /// Brackets a run of changes: one notification at the end of the outermost bracket.
    void beginUpdate();
    void endUpdate();
    std::int32_t updateCount() const { return m_updateCount; }

    /// Keeps the document (not owned) and gives it to every record held now.
    void setDocument(QZDocument *document);
    QZDocument *document() const;

    std::optional<QString> name() const { return m_name; }
    void setName(const std::optional<QString> &name) { m_name = name; }
    const Records &records() const { return m_records; }
    std::shared_ptr<BKSequence> sequence() const { return m_sequence; }
    void setSequence(std::shared_ptr<BKSequence> sequence) { m_sequence = std::move(sequence); }

    QString description() const;

private:
    RecordList copies(const std::function<bool(const BKRecord &)> &accept,
                      BKComparison ordering) const;
    void changed();

    std::int32_t m_updateCount = 0;
    std::optional<QString> m_name;
    Records m_records;
    std::shared_ptr<BKSequence> m_sequence;
    QPointer<QZDocument> m_document;
};

YORVEL_EXPORT QString describe(BKTable::Error error);

} // namespace yorvel
