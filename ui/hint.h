#pragma once

#include <ui/colorasset.h>

#include <QColor>
#include <QString>

namespace tarnwick {

/// The note an editor puts on one control after a check: an error when a value is refused, a
/// warning when it is taken but deserves a look. The control tints itself in the state's colour
/// and shows the text while the mouse rests on it.
struct Hint {
    enum class State { error, warning };

    State state = State::error;
    QString text;

    friend bool operator==(const Hint &, const Hint &) = default;

    /// The tint of a control that carries a hint in \a state.
    static const QColor &color(State state)
    {
        switch (state) {
        case State::error:
            return ColorAsset::errorColor().color();
        case State::warning:
            return ColorAsset::warningColor().color();
        }
        return ColorAsset::errorColor().color();
    }
};

} // namespace tarnwick
