#pragma once

#include "bkfield.h"
#include "yorvel_export.h"

#include <platform/decimal.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace yorvel {

class BKRecord;

/// One test of a rule: a field of the record, an operation code and a value of the item's kind.
/// Codes: 0 contains, 1 does not contain, 2 begins with, 3 ends with (texts only, ignoring case),
/// 4 equals, 5 differs. Any other code, or a code the kind does not know, answers NO and logs
/// "Invalid operation in evaluateWithObject.".
class YORVEL_EXPORT BKRuleItem {
public:
    static constexpr std::uint32_t defaultOperation = 4;

    explicit BKRuleItem(BKField field = BKField::undefined,
                        std::uint32_t operation = defaultOperation);
    virtual ~BKRuleItem();

    virtual bool evaluateWithObject(const BKRecord &record) const = 0;
    virtual std::shared_ptr<BKRuleItem> copy() const = 0;

    BKField fieldAccessor() const { return m_field; }
    std::uint32_t operation() const { return m_operation; }

protected:
    BKRuleItem(const BKRuleItem &) = default;
    BKRuleItem &operator=(const BKRuleItem &) = default;

    /// The record's value of the field; an item without a field logs "fieldAccessor not
    /// defined." and has none.
    BKFieldValue fieldValue(const BKRecord &record) const;
    /// Logs the fixed message of an operation the kind does not know; the item answers NO.
    static bool invalidOperation();

private:
    BKField m_field;
    std::uint32_t m_operation;
};

/// Tests a text. A record without a text is refused; an item without a value accepts any text.
class YORVEL_EXPORT BKStringRuleItem final : public BKRuleItem {
public:
    BKStringRuleItem(BKField field, std::uint32_t operation, const std::optional<QString> &value);
    bool evaluateWithObject(const BKRecord &record) const override;
    std::shared_ptr<BKRuleItem> copy() const override;
    std::optional<QString> value() const { return m_value; }

private:
    std::optional<QString> m_value;
};

/// Compares a number. A record without a number is refused; an item without a value accepts any
/// number.
class YORVEL_EXPORT BKNumberRuleItem final : public BKRuleItem {
public:
    BKNumberRuleItem(BKField field, std::uint32_t operation,
                     const std::optional<tarnwick::platform::Decimal> &value);
    bool evaluateWithObject(const BKRecord &record) const override;
    std::shared_ptr<BKRuleItem> copy() const override;
    std::optional<tarnwick::platform::Decimal> value() const { return m_value; }

private:
    std::optional<tarnwick::platform::Decimal> m_value;
};

/// Compares a flag.
class YORVEL_EXPORT BKBoolRuleItem final : public BKRuleItem {
public:
    BKBoolRuleItem(BKField field, std::uint32_t operation, bool value);
    bool evaluateWithObject(const BKRecord &record) const override;
    std::shared_ptr<BKRuleItem> copy() const override;
    bool value() const { return m_value; }

private:
    bool m_value;
};

/// Compares a 32-bit integer.
class YORVEL_EXPORT BKIntRuleItem final : public BKRuleItem {
public:
    BKIntRuleItem(BKField field, std::uint32_t operation, std::int32_t value);
    bool evaluateWithObject(const BKRecord &record) const override;
    std::shared_ptr<BKRuleItem> copy() const override;
    std::int32_t value() const { return m_value; }

private:
    std::int32_t m_value;
};

} // namespace yorvel
