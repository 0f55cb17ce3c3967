/*
 * Gives template objects their default behaviour: no text of their own.
 */
#include "templateobject.h"

namespace mintrel {

TemplateObject::~TemplateObject() = default;

std::optional<QString> TemplateObject::text() const
{
    return std::nullopt;
}

} // namespace mintrel
