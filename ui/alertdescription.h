#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QMessageBox;
class QWidget;

namespace tarnwick {

/// What a modal alert shows: its title, its text, its style and its buttons, the default first.
struct AlertDescription {
    enum class Style { warning = 0, informational = 1, critical = 2 };

    QString messageText;
    QString informativeText;
    Style style = Style::warning;
    QStringList buttons;

    friend bool operator==(const AlertDescription &, const AlertDescription &) = default;

    /// A new alert, not yet shown: one button per entry of buttons in order, the first the
    /// default; with no entries, the single OK button of the platform.
    std::unique_ptr<QMessageBox> makeAlert(QWidget *parent = nullptr) const;

    /// The position of the button that closed \a alert (0 for the first), or -1 when none did.
    static int answer(const QMessageBox &alert);
    /// Runs \a alert modally and gives the position of the button the user chose.
    static int runModal(QMessageBox &alert);
};

} // namespace tarnwick
