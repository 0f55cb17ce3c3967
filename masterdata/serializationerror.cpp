#include "serializationerror.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {
const QString titleKey = u"title"_s;
const QString detailsKey = u"details"_s;
} // namespace

QString SerializationError::domain()
{
    return u"SerializationError"_s;
}

platform::Error SerializationError::toError() const
{
    platform::Error error{domain(), 0, {}};
    if (title)
        error.info.insert(titleKey, *title);
    if (details)
        error.info.insert(detailsKey, *details);
    return error;
}

std::optional<SerializationError> SerializationError::fromError(const platform::Error &error)
{
    if (error.domain != domain())
        return std::nullopt;
    SerializationError result;
    if (error.info.contains(titleKey))
        result.title = error.info.value(titleKey).toString();
    if (error.info.contains(detailsKey))
        result.details = error.info.value(detailsKey).toString();
    return result;
}

} // namespace tarnwick
