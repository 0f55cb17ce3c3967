/*
 * Tests one field of a record against a stored value, as an operation code directs. An item
 * fetches the field through fieldValue(), picks the variant's alternative of its own kind, and
 * refuses the record if another one is held. The string class handles the text searches itself,
 * and equality for all kinds goes through compareEquality(). A code that the comparison does not
 * know ends in invalidOperation(), which logs and answers false.
 */
#include "bkruleitem.h"

#include "bkrecord.h"

#include <QDebug>

using namespace Qt::StringLiterals;
using tarnwick::platform::Decimal;

namespace yorvel {

namespace {

/// Equality codes shared by every kind: 4 equals, 5 differs, anything else is invalid.
template<typename T>
bool compareEquality(std::uint32_t operation, const T &left, const T &right, bool (*invalid)())
{
    // The handler comes in as a pointer because invalidOperation() is protected, out of reach for
    // a free function. For numbers, flags and integers the text codes 0 to 3 land in the default
    // branch.
    switch (operation) {
    case 4:
        return left == right;
    case 5:
        return left != right;
    default:
        return invalid();
    }
}

// A search for the empty text finds nothing, as the former edition's text search did, so that
// "contains ''" refuses and "does not contain ''" accepts.
bool containsIgnoringCase(const QString &text, const QString &value)
{
    return !value.isEmpty() && text.contains(value, Qt::CaseInsensitive);
}

} // namespace

BKRuleItem::BKRuleItem(BKField field, std::uint32_t operation)
    : m_field(field)
    , m_operation(operation)
{}

BKRuleItem::~BKRuleItem() = default;

BKFieldValue BKRuleItem::fieldValue(const BKRecord &record) const
{
    if (m_field == BKField::undefined) {
        // Logged for each record tested, so one such item can fill the log during a selection. The
        // empty variant then makes the caller refuse.
        qWarning().noquote() << u"fieldAccessor not defined."_s;
        return {};
    }
    return record.valueForField(m_field);
}

bool BKRuleItem::invalidOperation()
{
    qWarning().noquote() << u"Invalid operation in evaluateWithObject."_s;
    return false;
}

BKStringRuleItem::BKStringRuleItem(BKField field, std::uint32_t operation,
                                   const std::optional<QString> &value)
    : BKRuleItem(field, operation)
    , m_value(value)
{}

bool BKStringRuleItem::evaluateWithObject(const BKRecord &record) const
{
    const BKFieldValue field = fieldValue(record);
    // The pointer leads into `field`, so that local must live as long as `text` is used.
    const QString *text = std::get_if<QString>(&field);
    if (!text)
        return false;
    // This comes before the operation is looked at, so even an unknown code accepts here and logs
    // nothing.
    if (!m_value)
        return true;
    switch (operation()) {
    case 0:
        return containsIgnoringCase(*text, *m_value);
    case 1:
        return !containsIgnoringCase(*text, *m_value);
    case 2:
        // Qt says that any text starts with the empty text; the guard makes an empty value refuse
        // instead, as code 0 does.
        return !m_value->isEmpty() && text->startsWith(*m_value, Qt::CaseInsensitive);
    case 3:
        return !m_value->isEmpty() && text->endsWith(*m_value, Qt::CaseInsensitive);
    default:
        // Equality respects case, unlike the searches: "Rent" contains "rent" under code 0 but
        // does not equal it under code 4.
        return compareEquality(operation(), *text, *m_value, &BKRuleItem::invalidOperation);
    }
}

std::shared_ptr<BKRuleItem> BKStringRuleItem::copy() const
{
    // The base copy constructor is protected, so an item is copied through its own class and
    // cannot be sliced.
    return std::make_shared<BKStringRuleItem>(*this);
}

BKNumberRuleItem::BKNumberRuleItem(BKField field, std::uint32_t operation,
                                   const std::optional<Decimal> &value)
    : BKRuleItem(field, operation)
    , m_value(value)
{}

bool BKNumberRuleItem::evaluateWithObject(const BKRecord &record) const
{
    const BKFieldValue field = fieldValue(record);
    // No conversion takes place: a field held as a 32-bit integer is refused even if the numbers
    // are equal.
    const Decimal *number = std::get_if<Decimal>(&field);
    if (!number)
        return false;
    if (!m_value)
        return true;
    return compareEquality(operation(), *number, *m_value, &BKRuleItem::invalidOperation);
}

std::shared_ptr<BKRuleItem> BKNumberRuleItem::copy() const
{
    return std::make_shared<BKNumberRuleItem>(*this);
}

BKBoolRuleItem::BKBoolRuleItem(BKField field, std::uint32_t operation, bool value)
    : BKRuleItem(field, operation)
    , m_value(value)
{}

bool BKBoolRuleItem::evaluateWithObject(const BKRecord &record) const
{
    const BKFieldValue field = fieldValue(record);
    const bool *flag = std::get_if<bool>(&field);
    // A missing flag is refused under "differs" too, since absence is not a different value. An
    // unknown code is still logged here, which the string and number items skip when the field is
    // missing.
    if (!flag)
        return operation() == 4 || operation() == 5 ? false : invalidOperation();
    return compareEquality(operation(), *flag, m_value, &BKRuleItem::invalidOperation);
}

std::shared_ptr<BKRuleItem> BKBoolRuleItem::copy() const
{
    return std::make_shared<BKBoolRuleItem>(*this);
}

BKIntRuleItem::BKIntRuleItem(BKField field, std::uint32_t operation, std::int32_t value)
    : BKRuleItem(field, operation)
    , m_value(value)
{}

bool BKIntRuleItem::evaluateWithObject(const BKRecord &record) const
{
    const BKFieldValue field = fieldValue(record);
    const std::int32_t *number = std::get_if<std::int32_t>(&field);
    // Same order as for flags: a field of another kind is refused, but an unknown code is logged
    // first.
    if (!number)
        return operation() == 4 || operation() == 5 ? false : invalidOperation();
    // With 3 in the record and 5 in the item, code 4 refuses and code 5 accepts.
    return compareEquality(operation(), *number, m_value, &BKRuleItem::invalidOperation);
}

std::shared_ptr<BKRuleItem> BKIntRuleItem::copy() const
{
    return std::make_shared<BKIntRuleItem>(*this);
}

} // namespace yorvel
