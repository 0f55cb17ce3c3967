#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace tarnwick {

/// Shows a bound text in capitals.
class UppercaseTextTransformer final {
public:
    /// A text upper-cased (full Unicode mapping, independent of the locale); anything else gives
    /// nothing.
    static std::optional<QString> transformedValue(const QVariant &value);
};

} // namespace tarnwick
