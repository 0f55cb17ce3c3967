#pragma once

#include <model/alertdescription.h>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace tarnwick {

/// A new alert for \a description, not yet shown: one button per entry of its buttons in
/// order, the first the default; with no entries, the single OK button of the platform.
std::unique_ptr<QMessageBox> makeAlert(const AlertDescription &description,
                                       QWidget *parent = nullptr);

/// The position of the button that closed \a alert (0 for the first), or -1 when none did.
int alertAnswer(const QMessageBox &alert);
/// Runs \a alert modally and gives the position of the button the user chose.
int runModalAlert(QMessageBox &alert);
/// Shows \a alert at once, modal for the application, without waiting for its answer: nothing
/// that still arrives, such as a device's keys, waits on it. It goes when closed.
void showAlertWithoutWaiting(QMessageBox *alert);

/// Shows each description as a modal alert over \a parent and answers the position of the
/// chosen button: the presenter that logic asking the user is given in the program.
std::function<int(const AlertDescription &)> modalAlerts(QWidget *parent = nullptr);

} // namespace tarnwick
