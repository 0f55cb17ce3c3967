/*
 * Translates between the variants an object stores and the plain C++ types its accessors offer.
 * Reading goes through withValue, which finds the stored value and hands it to one of the small
 * read functions; writing wraps the value in a QVariant and sets it by name or through setByKey.
 * Texts, dates and decimals can be absent, which is nullopt here and an invalid variant in the
 * object. Integers, booleans and reals have no such state and read as zero or false when nothing
 * is stored.
 */
#include "entityvalues.h"

namespace tarnwick::values {

using platform::Decimal;
using platform::ManagedObject;

namespace {

/// Calls \a read with the value \a key names: an attribute's in place, as `value` would
/// return it, without a copy and without looking for a key path; anything else through
/// `value`. The accessors of every entity read this way, many times for each payment judged.
template<class Read>
auto withValue(const ManagedObject &object, const QString &key, Read read)
{
    // Only a plain attribute takes the short way. The return type is deduced without a reference,
    // so the caller gets a value of its own and not a view into the object.
    if (const platform::PropertyDescription *property = object.entity().property(key);
        property && property->isAttribute())
        return read(object.attributeValue(*property));
    // Reached for a relationship, a computed key, a key path or an unknown name.
    return read(object.value(key));
}

template<class Read>
auto withValue(const ManagedObject &object, const platform::PropertyKey &key, Read read)
{
    // Does the same as the overload above, but the key finds its property without a search by name
    // once it remembers the one for this entity.
    if (const platform::PropertyDescription *property = object.entity().property(key);
        property && property->isAttribute())
        return read(object.attributeValue(*property));
    return read(object.value(key.name()));
}

/// Sets the value \a key names; a key the entity does not have warns as a look-up by name does.
void setByKey(ManagedObject &object, const platform::PropertyKey &key, const QVariant &value)
{
    // Any property will do here, not just an attribute as in withValue.
    if (const platform::PropertyDescription *property = object.entity().property(key))
        object.setValue(*property, value);
    else
        object.setValue(key.name(), value);
}

// An empty string that is not null still counts as a text, so "no text" and "empty text" stay
// apart.
std::optional<QString> readText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<QDateTime> readDate(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toDateTime();
}

std::optional<Decimal> readDecimal(const QVariant &value)
{
    // The type must match exactly and nothing is converted: a variant holding an integer or a
    // double gives nullopt, not a decimal. An invalid variant gives the same.
    if (!value.isValid() || value.metaType() != QMetaType::fromType<Decimal>())
        return std::nullopt;
    return value.value<Decimal>();
}

// Reading the stored 64 bits directly is allowed only because the type was checked first. Values
// beyond 32 bits lose their upper half: 4,294,967,297 comes out as 1.
qint32 readInteger(const QVariant &value)
{
    // The store gives integers of every width as 64 bits; `toInt` would take them through
    // the general conversion, which cuts them the same way.
    if (value.metaType() == QMetaType::fromType<qint64>())
        return qint32(*static_cast<const qint64 *>(value.constData()));
    // Takes the other types, such as the 32-bit int that setInteger wraps. A missing value, or one
    // that cannot be converted, gives 0, which the caller cannot tell from a stored 0.
    return value.toInt();
}

bool readBoolean(const QVariant &value)
{
    // A missing value reads as false, even for an attribute whose default in the model is true.
    return value.toBool();
}

double readReal(const QVariant &value)
{
    // A missing value reads as 0.0.
    return value.toDouble();
}

} // namespace

std::optional<QString> text(const ManagedObject &object, const QString &key)
{
    return withValue(object, key, readText);
}

std::optional<QDateTime> date(const ManagedObject &object, const QString &key)
{
    return withValue(object, key, readDate);
}

std::optional<Decimal> decimal(const ManagedObject &object, const QString &key)
{
    return withValue(object, key, readDecimal);
}

qint32 integer(const ManagedObject &object, const QString &key)
{
    return withValue(object, key, readInteger);
}

bool boolean(const ManagedObject &object, const QString &key)
{
    return withValue(object, key, readBoolean);
}

double real(const ManagedObject &object, const QString &key)
{
    return withValue(object, key, readReal);
}

std::optional<QString> text(const ManagedObject &object, const platform::PropertyKey &key)
{
    return withValue(object, key, readText);
}

std::optional<QDateTime> date(const ManagedObject &object, const platform::PropertyKey &key)
{
    return withValue(object, key, readDate);
}

std::optional<Decimal> decimal(const ManagedObject &object, const platform::PropertyKey &key)
{
    return withValue(object, key, readDecimal);
}

qint32 integer(const ManagedObject &object, const platform::PropertyKey &key)
{
    return withValue(object, key, readInteger);
}

bool boolean(const ManagedObject &object, const platform::PropertyKey &key)
{
    return withValue(object, key, readBoolean);
}

double real(const ManagedObject &object, const platform::PropertyKey &key)
{
    return withValue(object, key, readReal);
}

ManagedObject *object(const ManagedObject &object, const platform::PropertyKey &key)
{
    // The property is used directly only if it is a to-one relationship, as the result is a single
    // object.
    if (const platform::PropertyDescription *property = object.entity().property(key);
        property && property->isToOne())
        return object.object(*property);
    // Warns as a look-up by name does.
    return object.object(key.name());
}

void setText(ManagedObject &object, const QString &key, const std::optional<QString> &value)
{
    // Nullopt becomes an invalid variant, which readText turns back into nullopt. An empty string
    // is passed on as a text and does not clear the value.
    object.setValue(key, value ? QVariant(*value) : QVariant());
}

void setDate(ManagedObject &object, const QString &key, const std::optional<QDateTime> &value)
{
    object.setValue(key, value ? QVariant(*value) : QVariant());
}

void setDecimal(ManagedObject &object, const QString &key, const std::optional<Decimal> &value)
{
    // The Decimal has to be wrapped with fromValue; readDecimal then finds exactly the type it
    // checks for.
    object.setValue(key, value ? QVariant::fromValue(*value) : QVariant());
}

void setInteger(ManagedObject &object, const QString &key, qint32 value)
{
    // A number always sets a value; this function has no way to clear one.
    object.setValue(key, QVariant(value));
}

void setBoolean(ManagedObject &object, const QString &key, bool value)
{
    object.setValue(key, QVariant(value));
}

void setReal(ManagedObject &object, const QString &key, double value)
{
    object.setValue(key, QVariant(value));
}

// The setters from here on take a PropertyKey and wrap values as their namesakes above do, but go
// through setByKey to avoid the search by name.
void setText(ManagedObject &object, const platform::PropertyKey &key,
             const std::optional<QString> &value)
{
    setByKey(object, key, value ? QVariant(*value) : QVariant());
}

void setDate(ManagedObject &object, const platform::PropertyKey &key,
             const std::optional<QDateTime> &value)
{
    setByKey(object, key, value ? QVariant(*value) : QVariant());
}

void setDecimal(ManagedObject &object, const platform::PropertyKey &key,
                const std::optional<Decimal> &value)
{
    // Both branches have to yield a QVariant, so the absent case is spelled out as an empty one.
    setByKey(object, key, value ? QVariant::fromValue(*value) : QVariant());
}

void setInteger(ManagedObject &object, const platform::PropertyKey &key, qint32 value)
{
    setByKey(object, key, QVariant(value));
}

void setBoolean(ManagedObject &object, const platform::PropertyKey &key, bool value)
{
    setByKey(object, key, QVariant(value));
}

void setReal(ManagedObject &object, const platform::PropertyKey &key, double value)
{
    setByKey(object, key, QVariant(value));
}

} // namespace tarnwick::values
