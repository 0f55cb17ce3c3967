#include "migrationvalues.h"

#include <limits>

namespace tarnwick::migrationvalues {

std::optional<qint32> int32(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qint64 number = value.toLongLong();
        if (number < std::numeric_limits<qint32>::min() ||
            number > std::numeric_limits<qint32>::max())
            return std::nullopt;
        return qint32(number);
    }
    default:
        return std::nullopt;
    }
}

bool boolean(const QVariant &value)
{
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

QString text(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

} // namespace tarnwick::migrationvalues
