#include "uppercasetexttransformer.h"

namespace tarnwick {

std::optional<QString> UppercaseTextTransformer::transformedValue(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString().toUpper();
}

} // namespace tarnwick
