#include "archivedrules.h"

#include "bkrule.h"
#include "bkruleitem.h"

#include <platform/keyedarchive/keyeddecoder.h>
#include <platform/keyedarchive/keyedencoder.h>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
using tarnwick::platform::ArchivedArray;
using tarnwick::platform::Decimal;
using tarnwick::platform::KeyedArchive;
using tarnwick::platform::KeyedClassTable;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;

namespace yorvel {

namespace {

struct ItemBase {
    BKField field;
    std::uint32_t operation;
};

// The keys of the item base, which every kind reads and writes before its "Value".
ItemBase decodeItemBase(KeyedDecoder &decoder)
{
    const auto name = decoder.decodeString(u"FieldAccessor");
    return {name ? fieldFromName(*name) : BKField::undefined,
            static_cast<std::uint32_t>(decoder.decodeInt32(u"Operation"))};
}

void encodeItemBase(const BKRuleItem &item, KeyedEncoder &encoder, const QString &className)
{
    encoder.setClassName(className, {u"BKRuleItem"_s});
    const QString name = fieldName(item.fieldAccessor());
    encoder.encodeObject(u"FieldAccessor", name.isEmpty() ? std::any() : std::any(name));
    encoder.encodeInt32(u"Operation", static_cast<std::int32_t>(item.operation()));
}

std::optional<Decimal> decodeNumber(KeyedDecoder &decoder, QStringView key)
{
    const std::any value = decoder.decodeObject(key);
    if (!value.has_value())
        return std::nullopt;
    if (const auto *decimal = std::any_cast<Decimal>(&value))
        return *decimal;
    if (const auto *integer = std::any_cast<std::int64_t>(&value))
        return Decimal(*integer);
    if (const auto *real = std::any_cast<double>(&value)) {
        if (const auto parsed = Decimal::fromString(QString::number(*real, 'g', 17)))
            return *parsed;
    }
    decoder.fail(KeyedArchive::Code::badValue);
    return std::nullopt;
}

std::any decodeRule(KeyedDecoder &decoder)
{
    auto rule =
        std::make_shared<BKRule>(decoder.decodeString(u"Title").value_or(QString()),
                                 static_cast<std::uint32_t>(decoder.decodeInt32(u"RuleJoin")));
    for (const std::any &object :
         decoder.decodeObjectOf<ArchivedArray>(u"RuleItems").value_or(ArchivedArray())) {
        const auto *item = std::any_cast<std::shared_ptr<BKRuleItem>>(&object);
        if (!item || !*item) {
            decoder.fail(KeyedArchive::Code::badValue);
            return {};
        }
        rule->addRuleItem(*item);
    }
    return rule;
}

void encodeRule(const std::shared_ptr<BKRule> &rule, KeyedEncoder &encoder)
{
    encoder.setClassName(u"BKRule"_s);
    encoder.encodeObject(u"Title", rule->title());
    encoder.encodeInt32(u"RuleJoin", static_cast<std::int32_t>(rule->ruleJoin()));
    encoder.encodeObject(u"RuleItems",
                         ArchivedArray(rule->ruleItems().begin(), rule->ruleItems().end()));
}

void encodeItem(const std::shared_ptr<BKRuleItem> &item, KeyedEncoder &encoder)
{
    if (const auto *text = dynamic_cast<const BKStringRuleItem *>(item.get())) {
        encodeItemBase(*item, encoder, u"BKStringRuleItem"_s);
        encoder.encodeObject(u"Value", text->value() ? std::any(*text->value()) : std::any());
    } else if (const auto *number = dynamic_cast<const BKNumberRuleItem *>(item.get())) {
        encodeItemBase(*item, encoder, u"BKNumberRuleItem"_s);
        encoder.encodeObject(u"Value", number->value() ? std::any(*number->value()) : std::any());
    } else if (const auto *flag = dynamic_cast<const BKBoolRuleItem *>(item.get())) {
        encodeItemBase(*item, encoder, u"BKBoolRuleItem"_s);
        encoder.encodeBool(u"Value", flag->value());
    } else if (const auto *integer = dynamic_cast<const BKIntRuleItem *>(item.get())) {
        encodeItemBase(*item, encoder, u"BKIntRuleItem"_s);
        encoder.encodeInteger(u"Value", integer->value());
    }
}

} // namespace

void addRuleClasses(KeyedClassTable &classes)
{
    classes.add(u"BKRule"_s, decodeRule)
        .add(u"BKStringRuleItem"_s,
             [](KeyedDecoder &decoder) -> std::any {
                 const ItemBase base = decodeItemBase(decoder);
                 return std::shared_ptr<BKRuleItem>(std::make_shared<BKStringRuleItem>(
                     base.field, base.operation, decoder.decodeString(u"Value")));
             })
        .add(u"BKNumberRuleItem"_s,
             [](KeyedDecoder &decoder) -> std::any {
                 const ItemBase base = decodeItemBase(decoder);
                 return std::shared_ptr<BKRuleItem>(std::make_shared<BKNumberRuleItem>(
                     base.field, base.operation, decodeNumber(decoder, u"Value")));
             })
        .add(u"BKBoolRuleItem"_s,
             [](KeyedDecoder &decoder) -> std::any {
                 const ItemBase base = decodeItemBase(decoder);
                 return std::shared_ptr<BKRuleItem>(std::make_shared<BKBoolRuleItem>(
                     base.field, base.operation, decoder.decodeBool(u"Value")));
             })
        .add(u"BKIntRuleItem"_s, [](KeyedDecoder &decoder) -> std::any {
            const ItemBase base = decodeItemBase(decoder);
            return std::shared_ptr<BKRuleItem>(std::make_shared<BKIntRuleItem>(
                base.field, base.operation, decoder.decodeInt32(u"Value")));
        });
    classes.addWriter<std::shared_ptr<BKRule>>(encodeRule)
        .addWriter<std::shared_ptr<BKRuleItem>>(encodeItem);
}

} // namespace yorvel
