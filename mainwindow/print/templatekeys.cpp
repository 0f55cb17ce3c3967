/*
 * Lets templates read the program's objects by key. templateObject picks a wrapper for an object,
 * and the wrapper's value() looks a key up only when asked; a result that is itself an object is
 * wrapped in turn, so a path through several objects is followed one key at a time. An unknown key
 * answers nullopt, while a known key without a value answers an empty TemplateValue. Stored
 * objects are held by reference, but dates, totals and print objects by copy.
 */
#include "templatekeys.h"

#include "currencyprintinfo.h"
#include "paymentsprintobject.h"
#include "printabledates.h"
#include "printabletexts.h"

#include <mintrel/templateobject.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <platform/decimal.h>
#include <platform/store/managedobject.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {

using mintrel::TemplateObject;
using mintrel::TemplateValue;
using platform::ManagedObject;
using platform::PropertyDescription;

namespace {

// T must derive from ManagedObject. Wrapping an object reads none of its keys, so objects that
// refer back to each other cause no endless recursion here. A null pointer becomes an empty value
// and keeps its place in the list.
template<typename T>
TemplateValue objectList(const QList<T *> &objects)
{
    TemplateValue::List values;
    values.reserve(objects.size());
    for (const T *object : objects)
        values.append(templateValue(static_cast<const ManagedObject *>(object)));
    return TemplateValue::fromList(std::move(values));
}

class DateObject final : public TemplateObject {
public:
    explicit DateObject(QDateTime date)
        : m_date(std::move(date))
    {}

    std::optional<TemplateValue> value(QStringView key) const override
    {
        if (key == u"printableShortDate")
            return TemplateValue::fromText(printableShortDate(m_date));
        if (key == u"printableMediumDate")
            return TemplateValue::fromText(printableMediumDate(m_date));
        if (key == u"printableShortDateTime")
            return TemplateValue::fromText(printableShortDateTime(m_date));
        if (key == u"printableMediumDateTime")
            return TemplateValue::fromText(printableMediumDateTime(m_date));
        return std::nullopt;
    }

    // The text of the date itself, when no key is asked: 10:15 on 31 March 2024 at UTC+2 gives
    // "2024-03-31T08:15:00Z", whatever the locale.
    std::optional<QString> text() const override { return m_date.toUTC().toString(Qt::ISODate); }

private:
    QDateTime m_date;
};

// A stored object: its entity's attributes, relationships and computed keys. A payment order
// also answers its payments (group by group) and the name of the document it is printed from,
// which only the order being printed knows.
class EntityObject final : public TemplateObject {
public:
    EntityObject(const ManagedObject &object, std::optional<QString> databaseName)
        : m_object(object)
        , m_databaseName(std::move(databaseName))
    {}

    std::optional<TemplateValue> value(QStringView key) const override
    {
        const QString name = key.toString();
        // The keys added here are tested before the entity's own, so they win over a property or
        // computed key of the same name.
        if (const auto *instruction = dynamic_cast<const PaymentInstruction *>(&m_object)) {
            if (name == u"payments")
                return objectList(instruction->payments());
            // An order wrapped without a name, such as one reached through a relationship, still
            // knows this key and answers with empty text.
            if (name == u"databaseName")
                return TemplateValue::fromText(m_databaseName.value_or(QString()));
        }
        if (const auto *payment = dynamic_cast<const Payment *>(&m_object)) {
            // A missing account number passes through printableAccount as an empty string and
            // comes back as empty text, not as an empty value. The reference below and a debit
            // account's number behave the same way.
            if (name == u"printableCreditorAccount")
                return TemplateValue::fromText(
                    printableAccount(payment->creditorAccountID().value_or(QString())));
            if (name == u"printableReference")
                return TemplateValue::fromText(
                    printableReference(payment->referenceNumber().value_or(QString())));
            if (name == u"printableCreditorDetails")
                return TemplateValue::fromText(printableCreditorDetails(*payment));
        }
        if (const auto *account = dynamic_cast<const DebitAccount *>(&m_object))
            if (name == u"printableNumber")
                return TemplateValue::fromText(
                    printableAccount(account->number().value_or(QString())));
        const platform::EntityDescription &entity = m_object.entity();
        // A declared property takes precedence over a computed key of the same name. Its kind
        // decides how it is read: an attribute is converted by its stored type, a relationship is
        // wrapped as one object or as a list.
        if (const PropertyDescription *property = entity.property(name)) {
            switch (property->kind) {
            case PropertyDescription::Kind::Attribute:
                return templateValue(m_object.value(*property));
            case PropertyDescription::Kind::ToOne:
                return templateValue(m_object.object(name));
            case PropertyDescription::Kind::ToMany:
                return objectList(m_object.objects(name));
            }
        }
        // A computed key is a function run on the object each time the template asks, and its
        // result is converted like any other value.
        if (const platform::ComputedKey *computed = entity.computedKey(name))
            return templateValue((*computed)(m_object));
        return std::nullopt;
    }

private:
    // Not a copy: the wrapper, and every value made from it, is usable only while the stored
    // object lives.
    const ManagedObject &m_object;
    std::optional<QString> m_databaseName;
};

class PaymentsPrintKeys final : public TemplateObject {
public:
    explicit PaymentsPrintKeys(const PaymentsPrintObject &object)
        : m_object(object)
    {}

    std::optional<TemplateValue> value(QStringView key) const override
    {
        if (key == u"payments")
            return objectList(m_object.payments());
        if (key == u"creationDate")
            return templateValue(m_object.creationDate());
        // The list is built anew at each request, and its entries hold their own copies of the
        // totals.
        if (key == u"currenciesInfoArray") {
            TemplateValue::List totals;
            for (const CurrencyPrintInfo &info : m_object.currenciesInfoArray())
                totals.append(TemplateValue::fromObject(templateObject(info)));
            return TemplateValue::fromList(std::move(totals));
        }
        if (key == u"databaseName")
            return TemplateValue::fromText(m_object.databaseName());
        return std::nullopt;
    }

private:
    // A copy, because the print object may be a temporary, as it is in renderPaymentsPage. The
    // payments inside it are still plain pointers and must live until rendering ends.
    PaymentsPrintObject m_object;
};

class CurrencyPrintKeys final : public TemplateObject {
public:
    explicit CurrencyPrintKeys(const CurrencyPrintInfo &info)
        : m_info(info)
    {}

    std::optional<TemplateValue> value(QStringView key) const override
    {
        if (key == u"currency")
            return TemplateValue::fromText(m_info.currency());
        // The exact decimal, kept apart from "displayAmount", which is already formatted text.
        if (key == u"amount")
            return TemplateValue::fromDecimal(m_info.amount());
        if (key == u"count")
            return TemplateValue::fromInteger(m_info.count());
        if (key == u"displayAmount")
            return TemplateValue::fromText(m_info.displayAmount());
        return std::nullopt;
    }

private:
    CurrencyPrintInfo m_info;
};

} // namespace

// Conversion goes by the type the variant holds, not by what it could be converted to. A type not
// handled here, such as a float or a string list, becomes an empty value instead of an error.
TemplateValue templateValue(const QVariant &value)
{
    if (!value.isValid())
        return {};
    // These two types get their ids at run time and so cannot be case labels below. The match is
    // exact: a variant holding a pointer to a derived class is not taken for a ManagedObject
    // pointer.
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<platform::Decimal>())
        return TemplateValue::fromDecimal(value.value<platform::Decimal>());
    if (type == QMetaType::fromType<ManagedObject *>())
        return templateValue(value.value<ManagedObject *>());
    switch (type.id()) {
    case QMetaType::QString:
        return TemplateValue::fromText(value.toString());
    case QMetaType::Bool:
        return TemplateValue::fromBool(value.toBool());
    // The types listed all fit a signed 64-bit integer, so none of them changes its value here.
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return TemplateValue::fromInteger(value.toLongLong());
    case QMetaType::Double: {
        // Shortest text that reads back to the same double, as an exact decimal.
        const auto decimal =
            platform::Decimal::fromString(QString::number(value.toDouble(), 'g', 17));
        return decimal ? TemplateValue::fromDecimal(*decimal) : TemplateValue();
    }
    case QMetaType::QDateTime:
        return templateValue(value.toDateTime());
    // Elements are converted one by one, nested lists included. One that has no template form
    // stays in the list as an empty value, so positions and length are kept.
    case QMetaType::QVariantList: {
        TemplateValue::List values;
        for (const QVariant &element : value.toList())
            values.append(templateValue(element));
        return TemplateValue::fromList(std::move(values));
    }
    default:
        return {};
    }
}

TemplateValue templateValue(const ManagedObject *object)
{
    return object ? TemplateValue::fromObject(templateObject(*object)) : TemplateValue();
}

// An unset date becomes an empty value here, so a DateObject made through this function has a
// valid date to format.
TemplateValue templateValue(const QDateTime &date)
{
    return date.isValid() ? TemplateValue::fromObject(templateObject(date)) : TemplateValue();
}

std::shared_ptr<const TemplateObject> templateObject(const QDateTime &date)
{
    return std::make_shared<DateObject>(date);
}

// Used for objects reached from other objects as well, which is why no document name is passed on.
std::shared_ptr<const TemplateObject> templateObject(const ManagedObject &object)
{
    return std::make_shared<EntityObject>(object, std::nullopt);
}

// The static type of the argument and the extra name select this overload; it is the one that
// gives an order its "databaseName".
std::shared_ptr<const TemplateObject> templateObject(const PaymentInstruction &instruction,
                                                     const QString &databaseName)
{
    return std::make_shared<EntityObject>(instruction, databaseName);
}

std::shared_ptr<const TemplateObject> templateObject(const PaymentsPrintObject &object)
{
    return std::make_shared<PaymentsPrintKeys>(object);
}

std::shared_ptr<const TemplateObject> templateObject(const CurrencyPrintInfo &info)
{
    return std::make_shared<CurrencyPrintKeys>(info);
}

} // namespace tarnwick
