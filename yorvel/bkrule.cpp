/*
 * Gathers typed tests into a rule and asks them in order about a record, stopping as soon as the
 * answer is settled.
 */
#include "bkrule.h"

#include <algorithm>

namespace yorvel {

BKRuleEvaluating::~BKRuleEvaluating() = default;

BKRule::BKRule(const QString &title, std::uint32_t ruleJoin)
    : m_title(title)
    , m_ruleJoin(ruleJoin)
{}

BKRule BKRule::isActiveRule()
{
    BKRule rule;
    // Code 4 is equality. The item must be a flag item because BKRecord answers `active` as a
    // bool, which the other item kinds refuse.
    rule.addRuleForBoolField(BKField::active, 4, true);
    return rule;
}

void BKRule::addRuleForStringField(BKField field, std::uint32_t operation,
                                   const std::optional<QString> &value)
{
    m_ruleItems.push_back(std::make_shared<BKStringRuleItem>(field, operation, value));
}

void BKRule::addRuleForNumberField(BKField field, std::uint32_t operation,
                                   const std::optional<tarnwick::platform::Decimal> &value)
{
    m_ruleItems.push_back(std::make_shared<BKNumberRuleItem>(field, operation, value));
}

void BKRule::addRuleForBoolField(BKField field, std::uint32_t operation, bool value)
{
    m_ruleItems.push_back(std::make_shared<BKBoolRuleItem>(field, operation, value));
}

void BKRule::addRuleForIntField(BKField field, std::uint32_t operation, std::int32_t value)
{
    m_ruleItems.push_back(std::make_shared<BKIntRuleItem>(field, operation, value));
}

bool BKRule::evaluateWithObject(const BKRecord &record) const
{
    // Needed for joins other than 0: any_of over an empty list is false, so an empty rule would
    // refuse each record.
    if (m_ruleItems.empty())
        return true;
    const auto holds = [&record](const std::shared_ptr<BKRuleItem> &item) {
        return item->evaluateWithObject(record);
    };
    // If two items answer true and false, join 0 refuses the record, while join 1 or 2 accepts it.
    if (m_ruleJoin == 0)
        return std::all_of(m_ruleItems.begin(), m_ruleItems.end(), holds);
    return std::any_of(m_ruleItems.begin(), m_ruleItems.end(), holds);
}

} // namespace yorvel
