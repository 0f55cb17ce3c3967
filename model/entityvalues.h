#pragma once

#include <platform/decimal.h>
#include <platform/store/managedobject.h>

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tarnwick::values {

// Typed reading and writing of stored values: texts, dates and decimals may be absent; integers,
// Booleans and doubles read 0 and false when unset.

std::optional<QString> text(const platform::ManagedObject &object, const QString &key);
std::optional<QDateTime> date(const platform::ManagedObject &object, const QString &key);
std::optional<platform::Decimal> decimal(const platform::ManagedObject &object, const QString &key);
qint32 integer(const platform::ManagedObject &object, const QString &key);
bool boolean(const platform::ManagedObject &object, const QString &key);
double real(const platform::ManagedObject &object, const QString &key);

// The same readings by a key that remembers its property per entity: what accessors use.
std::optional<QString> text(const platform::ManagedObject &object,
                            const platform::PropertyKey &key);
std::optional<QDateTime> date(const platform::ManagedObject &object,
                              const platform::PropertyKey &key);
std::optional<platform::Decimal> decimal(const platform::ManagedObject &object,
                                         const platform::PropertyKey &key);
qint32 integer(const platform::ManagedObject &object, const platform::PropertyKey &key);
bool boolean(const platform::ManagedObject &object, const platform::PropertyKey &key);
double real(const platform::ManagedObject &object, const platform::PropertyKey &key);
/// The object of a to-one relationship, as `ManagedObject::object` gives it.
platform::ManagedObject *object(const platform::ManagedObject &object,
                                const platform::PropertyKey &key);

void setText(platform::ManagedObject &object, const QString &key,
             const std::optional<QString> &value);
void setDate(platform::ManagedObject &object, const QString &key,
             const std::optional<QDateTime> &value);
void setDecimal(platform::ManagedObject &object, const QString &key,
                const std::optional<platform::Decimal> &value);
void setInteger(platform::ManagedObject &object, const QString &key, qint32 value);
void setBoolean(platform::ManagedObject &object, const QString &key, bool value);
void setReal(platform::ManagedObject &object, const QString &key, double value);

// The same writings by a key that remembers its property per entity: what setters use.
void setText(platform::ManagedObject &object, const platform::PropertyKey &key,
             const std::optional<QString> &value);
void setDate(platform::ManagedObject &object, const platform::PropertyKey &key,
             const std::optional<QDateTime> &value);
void setDecimal(platform::ManagedObject &object, const platform::PropertyKey &key,
                const std::optional<platform::Decimal> &value);
void setInteger(platform::ManagedObject &object, const platform::PropertyKey &key, qint32 value);
void setBoolean(platform::ManagedObject &object, const platform::PropertyKey &key, bool value);
void setReal(platform::ManagedObject &object, const platform::PropertyKey &key, double value);

/// The objects of a to-many relationship as their entity class.
template<typename T>
QList<T *> objectsOf(const platform::ManagedObject &object, const QString &key)
{
    QList<T *> result;
    const QList<platform::ManagedObject *> targets = object.objects(key);
    result.reserve(targets.size());
    for (platform::ManagedObject *target : targets) {
        if (T *typed = dynamic_cast<T *>(target))
            result.append(typed);
    }
    return result;
}

/// Present and not empty.
inline bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace tarnwick::values
