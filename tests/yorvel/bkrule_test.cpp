#include <support/qstringprinter.h>

#include <yorvel/archivedrules.h>
#include <yorvel/bkrecord.h>
#include <yorvel/bkrule.h>

#include <platform/keyedarchive/keyeddecoder.h>
#include <platform/keyedarchive/keyedencoder.h>

#include <QtMessageHandler>

#include <gtest/gtest.h>

using namespace yorvel;
using namespace Qt::StringLiterals;
using tarnwick::platform::Decimal;
using tarnwick::platform::KeyedArchive;
using tarnwick::platform::KeyedClassTable;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;

namespace {

/// A record that answers every kind of field: a text under `key`'s place is not needed, so the
/// test gives each field the value it wants.
class FieldRecord final : public BKRecord {
public:
    BKFieldValue value;
    BKFieldValue valueForField(BKField field) const override
    {
        return field == BKField::key ? value : BKRecord::valueForField(field);
    }
};

FieldRecord recordWith(BKFieldValue value)
{
    FieldRecord record;
    record.value = std::move(value);
    return record;
}

QStringList s_messages;

void collectMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    s_messages.append(message);
}

/// The warnings logged while `run` runs.
template<typename Run>
QStringList warningsOf(Run run)
{
    s_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
    run();
    qInstallMessageHandler(previous);
    return s_messages;
}

} // namespace

TEST(BKRuleItem, TextItemsByOperation)
{
    const FieldRecord record = recordWith(u"Zahlung an Müller AG"_s);
    const struct {
        std::uint32_t operation;
        std::optional<QString> value;
        bool accepted;
    } cases[] = {
        {0, u"MÜLLER"_s, true},
        {0, u"Meier"_s, false},
        {0, u""_s, false},
        {1, u"müller"_s, false},
        {1, u"Meier"_s, true},
        {1, u""_s, true},
        {2, u"zahlung"_s, true},
        {2, u"Müller"_s, false},
        {3, u"müller ag"_s, true},
        {3, u"Zahlung"_s, false},
        {4, u"Zahlung an Müller AG"_s, true},
        {4, u"zahlung an müller ag"_s, false},
        {5, u"Meier"_s, true},
        {0, std::nullopt, true},
        {5, std::nullopt, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.operation << " " << c.value.value_or(u"(none)"_s).toStdString());
        EXPECT_EQ(BKStringRuleItem(BKField::key, c.operation, c.value).evaluateWithObject(record),
                  c.accepted);
    }
}

TEST(BKRuleItem, EqualityCodesOfNumberFlagAndIntegerItems)
{
    const FieldRecord number = recordWith(Decimal(42));
    const FieldRecord flag = recordWith(true);
    const FieldRecord integer = recordWith(std::int32_t(7));
    for (std::uint32_t operation : {4u, 5u}) {
        SCOPED_TRACE(operation);
        const bool equal = operation == 4;
        EXPECT_EQ(BKNumberRuleItem(BKField::key, operation, *Decimal::fromString(u"42.0"))
                      .evaluateWithObject(number),
                  equal);
        EXPECT_EQ(BKNumberRuleItem(BKField::key, operation, Decimal(41)).evaluateWithObject(number),
                  !equal);
        EXPECT_EQ(BKBoolRuleItem(BKField::key, operation, true).evaluateWithObject(flag), equal);
        EXPECT_EQ(BKIntRuleItem(BKField::key, operation, 7).evaluateWithObject(integer), equal);
        EXPECT_EQ(BKIntRuleItem(BKField::key, operation, 8).evaluateWithObject(integer), !equal);
    }
}

TEST(BKRuleItem, AnInvalidOperationAnswersNoAndSaysSo)
{
    const FieldRecord number = recordWith(Decimal(1));
    const FieldRecord text = recordWith(u"abc"_s);
    const FieldRecord flag = recordWith(false);
    const FieldRecord integer = recordWith(std::int32_t(0));
    for (std::uint32_t operation : {0u, 1u, 2u, 3u, 6u, 4000000000u}) {
        SCOPED_TRACE(operation);
        bool accepted = true;
        const QStringList warnings = warningsOf([&] {
            accepted =
                BKNumberRuleItem(BKField::key, operation, Decimal(1)).evaluateWithObject(number) ||
                BKBoolRuleItem(BKField::key, operation, false).evaluateWithObject(flag) ||
                BKIntRuleItem(BKField::key, operation, 0).evaluateWithObject(integer);
        });
        EXPECT_FALSE(accepted);
        ASSERT_FALSE(warnings.isEmpty());
        EXPECT_EQ(warnings.first(), u"Invalid operation in evaluateWithObject."_s);
    }
    const QStringList warnings = warningsOf([&] {
        EXPECT_FALSE(BKStringRuleItem(BKField::key, 6, u"abc"_s).evaluateWithObject(text));
    });
    EXPECT_EQ(warnings, QStringList{u"Invalid operation in evaluateWithObject."_s});
}

TEST(BKRuleItem, MissingValues)
{
    const FieldRecord nothing = recordWith(std::monostate());
    EXPECT_FALSE(BKStringRuleItem(BKField::key, 0, std::nullopt).evaluateWithObject(nothing));
    EXPECT_FALSE(BKNumberRuleItem(BKField::key, 4, std::nullopt).evaluateWithObject(nothing));
    EXPECT_TRUE(
        BKNumberRuleItem(BKField::key, 0, std::nullopt).evaluateWithObject(recordWith(Decimal(3))));
    // A text is not a number: the item finds no value of its kind.
    EXPECT_FALSE(
        BKNumberRuleItem(BKField::key, 4, Decimal(3)).evaluateWithObject(recordWith(u"3"_s)));

    const QStringList warnings = warningsOf([&] {
        EXPECT_FALSE(BKBoolRuleItem(BKField::undefined, 4, false).evaluateWithObject(nothing));
    });
    EXPECT_EQ(warnings, QStringList{u"fieldAccessor not defined."_s});
}

TEST(BKRule, JoinsItsItems)
{
    FieldRecord active = recordWith(u"Miete"_s);
    FieldRecord inactive = recordWith(u"Strom"_s);
    inactive.setActive(false);

    const BKRule empty(u"any"_s, 1);
    EXPECT_TRUE(empty.evaluateWithObject(inactive));
    EXPECT_TRUE(BKRule().evaluateWithObject(inactive));

    BKRule every(u"every"_s, 0);
    every.addRuleForBoolField(BKField::active, 4, true);
    every.addRuleForStringField(BKField::key, 0, u"miete"_s);
    EXPECT_TRUE(every.evaluateWithObject(active));
    EXPECT_FALSE(every.evaluateWithObject(inactive));

    BKRule any = every;
    any.setRuleJoin(7);
    any.addRuleForStringField(BKField::key, 4, u"Strom"_s);
    EXPECT_TRUE(any.evaluateWithObject(inactive));
    EXPECT_EQ(every.ruleItems().size(), 2u);
    EXPECT_EQ(any.ruleItems().front(), every.ruleItems().front());

    any.removeAllRules();
    EXPECT_TRUE(any.evaluateWithObject(inactive));

    EXPECT_TRUE(BKRule::isActiveRule().evaluateWithObject(active));
    EXPECT_FALSE(BKRule::isActiveRule().evaluateWithObject(inactive));
}

TEST(BKField, NamesComeFromAFixedList)
{
    EXPECT_EQ(fieldFromName(u"active"), BKField::active);
    EXPECT_EQ(fieldName(BKField::key), u"key"_s);
    EXPECT_EQ(fieldFromName(u"deleteAllFiles"), BKField::undefined);
    EXPECT_EQ(fieldFromName(u"Active"), BKField::undefined);
}

namespace {

/// An item as a file might hold it: any field name, any class name.
struct ForeignItem {
    QString className;
    QString field;
};

KeyedClassTable ruleClasses()
{
    KeyedClassTable classes;
    classes.addFoundationValues();
    addRuleClasses(classes);
    classes.addWriter<ForeignItem>([](const ForeignItem &item, KeyedEncoder &encoder) {
        encoder.setClassName(item.className, {u"BKRuleItem"_s});
        encoder.encodeObject(u"FieldAccessor", item.field);
        encoder.encodeInt32(u"Operation", 4);
        encoder.encodeBool(u"Value", true);
    });
    return classes;
}

std::shared_ptr<BKRule> decodedRule(const QByteArray &data)
{
    std::shared_ptr<BKRule> rule;
    const auto result = KeyedArchive::decode(data, ruleClasses(), [&](KeyedDecoder &top) {
        rule = top.decodeObjectOf<std::shared_ptr<BKRule>>(u"rule").value_or(nullptr);
    });
    EXPECT_TRUE(result.has_value());
    return rule;
}

} // namespace

TEST(BKRule, ReadsBackWhatItWroteAndTestsTheSame)
{
    BKRule rule(u"Miete offen"_s, 0);
    rule.addRuleForStringField(BKField::key, 2, u"mie"_s);
    rule.addRuleForNumberField(BKField::key, 5, *Decimal::fromString(u"12.50"));
    rule.addRuleForBoolField(BKField::active, 4, true);
    rule.addRuleForIntField(BKField::key, 5, -3);
    const QByteArray data = KeyedArchive::encode(ruleClasses(), [&](KeyedEncoder &top) {
        top.encodeObject(u"rule", std::make_shared<BKRule>(rule));
    });
    const auto decoded = decodedRule(data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->title(), u"Miete offen"_s);
    ASSERT_EQ(decoded->ruleItems().size(), 4u);
    const auto *number = dynamic_cast<const BKNumberRuleItem *>(decoded->ruleItems()[1].get());
    ASSERT_TRUE(number);
    EXPECT_EQ(number->value(), *Decimal::fromString(u"12.5"));
    EXPECT_EQ(number->operation(), 5u);
    for (const BKFieldValue &value : {BKFieldValue(u"Miete"_s), BKFieldValue(u"Strom"_s)}) {
        FieldRecord record = recordWith(value);
        EXPECT_EQ(decoded->ruleItems()[0]->evaluateWithObject(record),
                  rule.ruleItems()[0]->evaluateWithObject(record));
    }
}

TEST(BKRule, AFieldNameFromAFileNeverNamesWhatToCall)
{
    const QByteArray data = KeyedArchive::encode(ruleClasses(), [](KeyedEncoder &top) {
        top.encodeObject(u"rule", std::make_shared<BKRule>());
        top.encodeObject(u"item", ForeignItem{u"BKBoolRuleItem"_s, u"dealloc"_s});
        top.encodeObject(u"foreign", ForeignItem{u"NSInvocation"_s, u"active"_s});
    });
    const auto result = KeyedArchive::decode(data, ruleClasses(), [](KeyedDecoder &top) {
        const auto item = top.decodeObjectOf<std::shared_ptr<BKRuleItem>>(u"item");
        ASSERT_TRUE(item && *item);
        EXPECT_EQ((*item)->fieldAccessor(), BKField::undefined);
        const QStringList warnings =
            warningsOf([&] { EXPECT_FALSE((*item)->evaluateWithObject(FieldRecord())); });
        EXPECT_EQ(warnings, QStringList{u"fieldAccessor not defined."_s});
        top.decodeObject(u"foreign");
    });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, KeyedArchive::Code::unknownClass);
    EXPECT_EQ(result.error().className, u"NSInvocation"_s);
}
