#pragma once

#include "bkfield.h"
#include "bkruleitem.h"
#include "yorvel_export.h"

#include <platform/decimal.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace yorvel {

class BKRecord;

/// Anything that accepts or refuses a record, as a table's selections ask.
class YORVEL_EXPORT BKRuleEvaluating {
public:
    virtual ~BKRuleEvaluating();
    virtual bool evaluateWithObject(const BKRecord &record) const = 0;
};

/// A selection of records: every item must hold (join 0), or any one suffices (any other join).
/// A rule without items accepts every record.
class YORVEL_EXPORT BKRule final : public BKRuleEvaluating {
public:
    BKRule() = default;
    BKRule(const QString &title, std::uint32_t ruleJoin);
    /// A copy has its own list, holding the same items.
    BKRule(const BKRule &) = default;
    BKRule &operator=(const BKRule &) = default;

    /// The empty title, join 0, and one item: `active` equals YES.
    static BKRule isActiveRule();

    void addRuleForStringField(BKField field, std::uint32_t operation,
                               const std::optional<QString> &value);
    void addRuleForNumberField(BKField field, std::uint32_t operation,
                               const std::optional<tarnwick::platform::Decimal> &value);
    void addRuleForBoolField(BKField field, std::uint32_t operation, bool value);
    void addRuleForIntField(BKField field, std::uint32_t operation, std::int32_t value);
    /// Appends an item as it is, shared with whoever else holds it.
    void addRuleItem(std::shared_ptr<BKRuleItem> item) { m_ruleItems.push_back(std::move(item)); }
    void removeAllRules() { m_ruleItems.clear(); }

    bool evaluateWithObject(const BKRecord &record) const override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    std::uint32_t ruleJoin() const { return m_ruleJoin; }
    void setRuleJoin(std::uint32_t ruleJoin) { m_ruleJoin = ruleJoin; }
    const std::vector<std::shared_ptr<BKRuleItem>> &ruleItems() const { return m_ruleItems; }

private:
    QString m_title;
    std::uint32_t m_ruleJoin = 0;
    std::vector<std::shared_ptr<BKRuleItem>> m_ruleItems;
};

} // namespace yorvel
