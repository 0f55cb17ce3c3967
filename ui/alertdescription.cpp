#include "alertdescription.h"

#include <QMessageBox>
#include <QPushButton>

namespace tarnwick {

namespace {

QMessageBox::Icon iconFor(AlertDescription::Style style)
{
    switch (style) {
    case AlertDescription::Style::warning:
        return QMessageBox::Warning;
    case AlertDescription::Style::informational:
        return QMessageBox::Information;
    case AlertDescription::Style::critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::Warning;
}

} // namespace

std::unique_ptr<QMessageBox> makeAlert(const AlertDescription &description, QWidget *parent)
{
    auto alert = std::make_unique<QMessageBox>(parent);
    alert->setText(description.messageText);
    alert->setInformativeText(description.informativeText);
    alert->setIcon(iconFor(description.style));
    if (description.buttons.isEmpty()) {
        alert->setStandardButtons(QMessageBox::Ok);
        alert->setDefaultButton(QMessageBox::Ok);
        return alert;
    }
    // One role for every button keeps them in the order given, whatever the platform's layout.
    for (const QString &title : description.buttons) {
        QPushButton *button = alert->addButton(title, QMessageBox::AcceptRole);
        if (alert->buttons().size() == 1)
            alert->setDefaultButton(button);
    }
    return alert;
}

int alertAnswer(const QMessageBox &alert)
{
    const QAbstractButton *clicked = alert.clickedButton();
    return clicked ? static_cast<int>(alert.buttons().indexOf(clicked)) : -1;
}

int runModalAlert(QMessageBox &alert)
{
    alert.exec();
    return alertAnswer(alert);
}

std::function<int(const AlertDescription &)> modalAlerts(QWidget *parent)
{
    return [parent](const AlertDescription &description) {
        const std::unique_ptr<QMessageBox> alert = makeAlert(description, parent);
        return runModalAlert(*alert);
    };
}

void showAlertWithoutWaiting(QMessageBox *alert)
{
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->show();
    alert->raise();
    alert->activateWindow();
}

} // namespace tarnwick
