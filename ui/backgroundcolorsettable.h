#pragma once

#include <QColor>

#include <optional>

namespace tarnwick {

/// A control whose field colour can be read and replaced; each control decides which colour marks
/// its field.
class BackgroundColorSettable {
public:
    virtual ~BackgroundColorSettable() = default;

    virtual std::optional<QColor> fieldBackgroundColor() const = 0;
    virtual void setFieldBackgroundColor(const std::optional<QColor> &color) = 0;
};

} // namespace tarnwick
