#include "configurationentity.h"

#include <rules/iid.h>

#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/storevalue.h>

#include <QList>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Numbers as the store compares them: of any kind, decimals among them; a text is no number,
// even when it reads as one.
using platform::storevalue::isDecimal;
using platform::storevalue::isNumber;

// The value that applies to the clearing number: the one of the narrowest range holding it
// (ties go to the lowest start), else the default.
QVariant applicableValue(const platform::ManagedObject &entity, const QString &iid)
{
    const QVariant defaultValue = entity.value(u"defaultValue"_s);
    const std::optional<qint64> number = decimalInteger(iid);
    if (!number)
        return defaultValue;
    const platform::ManagedObject *match = nullptr;
    qint64 matchFrom = 0;
    qint64 matchWidth = 0;
    const QList<platform::ManagedObject *> ranges = entity.objects(u"values"_s);
    for (const platform::ManagedObject *range : ranges) {
        const qint64 from = range->value(u"from"_s).toLongLong();
        const qint64 to = range->value(u"to"_s).toLongLong();
        if (to < from || *number < from || *number > to)
            continue;
        const qint64 width = to - from;
        if (!match || width < matchWidth || (width == matchWidth && from < matchFrom)) {
            match = range;
            matchFrom = from;
            matchWidth = width;
        }
    }
    if (!match)
        return defaultValue;
    const QVariant value = match->value(u"value"_s);
    return value.isValid() && !value.isNull() ? value : defaultValue;
}

platform::Expected<QVariant, platform::StoreError>
candidate(const QString &name, const QString &iid, platform::ObjectContext &context)
{
    platform::FetchRequest request;
    request.entityName = u"ConfigurationEntity"_s;
    request.predicate = platform::Predicate::format(u"name ==[c] %@"_s, name);
    request.limit = 1;
    const auto entities = context.fetch(request);
    if (!entities)
        return platform::Unexpected(entities.error());
    if (entities->isEmpty())
        return QVariant();
    return applicableValue(*entities->first(), iid);
}

bool isFloating(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// The integer part, as a number's integer value gives it.
qint64 integerOf(const QVariant &value)
{
    if (isDecimal(value))
        return value.value<platform::Decimal>().toString().section(u'.', 0, 0).toLongLong();
    if (isFloating(value))
        return qint64(value.toDouble());
    return value.toLongLong();
}

} // namespace

platform::Expected<std::optional<qint64>, platform::StoreError>
ConfigurationEntity::intValue(const QString &name, const QString &iid,
                              platform::ObjectContext &context)
{
    const auto value = candidate(name, iid, context);
    if (!value)
        return platform::Unexpected(value.error());
    if (!isNumber(*value))
        return std::optional<qint64>();
    return std::optional<qint64>(integerOf(*value));
}

platform::Expected<std::optional<bool>, platform::StoreError>
ConfigurationEntity::boolValue(const QString &name, const QString &iid,
                               platform::ObjectContext &context)
{
    const auto value = candidate(name, iid, context);
    if (!value)
        return platform::Unexpected(value.error());
    if (!isNumber(*value))
        return std::optional<bool>();
    if (isFloating(*value))
        return std::optional<bool>(value->toDouble() != 0.0);
    if (isDecimal(*value))
        return std::optional<bool>(!value->value<platform::Decimal>().isZero());
    return std::optional<bool>(value->toLongLong() != 0);
}

} // namespace tarnwick
