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
    if (const platform::PropertyDescription *property = object.entity().property(key);
        property && property->isAttribute())
        return read(object.attributeValue(*property));
    return read(object.value(key));
}

} // namespace

std::optional<QString> text(const ManagedObject &object, const QString &key)
{
    return withValue(object, key, [](const QVariant &value) -> std::optional<QString> {
        if (!value.isValid() || value.isNull())
            return std::nullopt;
        return value.toString();
    });
}

std::optional<QDateTime> date(const ManagedObject &object, const QString &key)
{
    return withValue(object, key, [](const QVariant &value) -> std::optional<QDateTime> {
        if (!value.isValid() || value.isNull())
            return std::nullopt;
        return value.toDateTime();
    });
}

std::optional<Decimal> decimal(const ManagedObject &object, const QString &key)
{
    return withValue(object, key, [](const QVariant &value) -> std::optional<Decimal> {
        if (!value.isValid() || value.metaType() != QMetaType::fromType<Decimal>())
            return std::nullopt;
        return value.value<Decimal>();
    });
}

qint32 integer(const ManagedObject &object, const QString &key)
{
    return withValue(object, key, [](const QVariant &value) { return value.toInt(); });
}

bool boolean(const ManagedObject &object, const QString &key)
{
    return withValue(object, key, [](const QVariant &value) { return value.toBool(); });
}

double real(const ManagedObject &object, const QString &key)
{
    return withValue(object, key, [](const QVariant &value) { return value.toDouble(); });
}

void setText(ManagedObject &object, const QString &key, const std::optional<QString> &value)
{
    object.setValue(key, value ? QVariant(*value) : QVariant());
}

void setDate(ManagedObject &object, const QString &key, const std::optional<QDateTime> &value)
{
    object.setValue(key, value ? QVariant(*value) : QVariant());
}

void setDecimal(ManagedObject &object, const QString &key, const std::optional<Decimal> &value)
{
    object.setValue(key, value ? QVariant::fromValue(*value) : QVariant());
}

void setInteger(ManagedObject &object, const QString &key, qint32 value)
{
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

} // namespace tarnwick::values
