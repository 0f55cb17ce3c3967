#include "entityvalues.h"

namespace tarnwick::values {

using platform::Decimal;
using platform::ManagedObject;

std::optional<QString> text(const ManagedObject &object, const QString &key)
{
    const QVariant value = object.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<QDateTime> date(const ManagedObject &object, const QString &key)
{
    const QVariant value = object.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toDateTime();
}

std::optional<Decimal> decimal(const ManagedObject &object, const QString &key)
{
    const QVariant value = object.value(key);
    if (!value.isValid() || value.metaType() != QMetaType::fromType<Decimal>())
        return std::nullopt;
    return value.value<Decimal>();
}

qint32 integer(const ManagedObject &object, const QString &key)
{
    return object.value(key).toInt();
}

bool boolean(const ManagedObject &object, const QString &key)
{
    return object.value(key).toBool();
}

double real(const ManagedObject &object, const QString &key)
{
    return object.value(key).toDouble();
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
