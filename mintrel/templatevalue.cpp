/*
 * Builds the values a template reads and answers what is asked of them: whether they count as
 * true, what they print and what a key leads to. Values come from the named factories, which fix
 * the variant's alternative, and kind() turns that alternative back into the tag on which the
 * other methods switch. A typed accessor needs the matching kind first. An empty optional means
 * that the value has no answer, while a null value is an answer, so the two must stay apart.
 */
#include "templatevalue.h"

#include "templateobject.h"

using namespace Qt::StringLiterals;

namespace mintrel {

using tarnwick::platform::Decimal;

TemplateValue::TemplateValue() = default;

TemplateValue::TemplateValue(Storage storage)
    : m_storage(std::move(storage))
{}

TemplateValue TemplateValue::fromBool(bool value)
{
    // Naming the alternative keeps conversion rules out of the choice, so a bool cannot end up as
    // a number.
    return TemplateValue(Storage(std::in_place_type<bool>, value));
}

TemplateValue TemplateValue::fromInteger(qint64 value)
{
    return TemplateValue(Storage(std::in_place_type<qint64>, value));
}

TemplateValue TemplateValue::fromText(QString value)
{
    return TemplateValue(Storage(std::in_place_type<QString>, std::move(value)));
}

TemplateValue TemplateValue::fromDecimal(const Decimal &value)
{
    return TemplateValue(Storage(std::in_place_type<Decimal>, value));
}

TemplateValue TemplateValue::fromObject(std::shared_ptr<const TemplateObject> object)
{
    // Keeps the Object kind free of null pointers; printed() and valueForKey() dereference the
    // object without a check.
    if (!object)
        return {};
    return TemplateValue(
        Storage(std::in_place_type<std::shared_ptr<const TemplateObject>>, std::move(object)));
}

TemplateValue TemplateValue::fromList(List values)
{
    return TemplateValue(Storage(std::in_place_type<std::shared_ptr<const List>>,
                                 std::make_shared<const List>(std::move(values))));
}

TemplateValue::Kind TemplateValue::kind() const
{
    // Works only while Kind and the alternatives of Storage stand in the same order: monostate is
    // index 0 and Null, qint64 is 2 and Integer, the list pointer is 6 and List. A new kind needs
    // the same place in both.
    return static_cast<Kind>(m_storage.index());
}

bool TemplateValue::boolean() const
{
    // std::get throws std::bad_variant_access when another kind is stored.
    return std::get<bool>(m_storage);
}

qint64 TemplateValue::integer() const
{
    return std::get<qint64>(m_storage);
}

const QString &TemplateValue::text() const
{
    return std::get<QString>(m_storage);
}

const Decimal &TemplateValue::decimal() const
{
    return std::get<Decimal>(m_storage);
}

const TemplateObject *TemplateValue::object() const
{
    return std::get<std::shared_ptr<const TemplateObject>>(m_storage).get();
}

const std::shared_ptr<const TemplateObject> &TemplateValue::sharedObject() const
{
    return std::get<std::shared_ptr<const TemplateObject>>(m_storage);
}

const TemplateValue::List &TemplateValue::list() const
{
    return *std::get<std::shared_ptr<const List>>(m_storage);
}

bool TemplateValue::isTrue() const
{
    switch (kind()) {
    case Kind::Null:
        return false;
    case Kind::Boolean:
        return boolean();
    case Kind::Integer:
        return integer() != 0;
    case Kind::Text:
        return !text().isEmpty();
    case Kind::Decimal:
        return !decimal().isZero();
    case Kind::Object:
        return true;
    case Kind::List:
        return !list().isEmpty();
    }
    return false;
}

std::optional<QString> TemplateValue::printed() const
{
    switch (kind()) {
    case Kind::Null:
        // A present but empty text, unlike the std::nullopt that a list gives.
        return QString();
    case Kind::Boolean:
        return boolean() ? u"true"_s : u"false"_s;
    case Kind::Integer:
        return QString::number(integer());
    case Kind::Text:
        return text();
    case Kind::Decimal:
        return decimal().toString();
    case Kind::Object:
        return object()->text();
    case Kind::List:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<TemplateValue> TemplateValue::valueForKey(QStringView key) const
{
    switch (kind()) {
    case Kind::Null:
        // A path through a missing value ends in nothing, as a to-one without target does.
        return TemplateValue();
    case Kind::Object:
        return object()->value(key);
    case Kind::List:
        if (key == u"@count")
            return fromInteger(list().size());
        return std::nullopt;
    case Kind::Boolean:
    case Kind::Integer:
    case Kind::Text:
    case Kind::Decimal:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace mintrel
