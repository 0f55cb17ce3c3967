#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick {

/// What a modal alert shows: its title, its text, its style and its buttons, the default first.
/// The logic says what to ask or tell; the window that shows it is made in `ui/`.
struct AlertDescription {
    enum class Style { warning = 0, informational = 1, critical = 2 };

    QString messageText;
    QString informativeText;
    Style style = Style::warning;
    QStringList buttons;

    friend bool operator==(const AlertDescription &, const AlertDescription &) = default;
};

} // namespace tarnwick
