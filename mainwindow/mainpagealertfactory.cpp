/*
 * Builds the texts of the confirmation sheets and shows them. The alert functions only turn string
 * keys into a description; show makes a message box of it and returns at once, and the answer
 * arrives later through the completion. The button order carries meaning: the confirming button
 * has to be listed first.
 */
#include "mainpagealertfactory.h"

#include <resources/localizedstrings.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Keeps Return and Escape from answering a sheet: the user has to choose a button.
class KeyEquivalentBlocker final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends ShortcutOverride ahead of the key press, so both are swallowed.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Takes string keys, not texts. An empty informative key leaves that text unset, as removeAlert
// does.
AlertDescription describe(const QString &message, const QString &informative,
                          const QStringList &buttonKeys)
{
    AlertDescription alert;
    alert.messageText = LocalizedStrings::lookup(message);
    if (!informative.isEmpty())
        alert.informativeText = LocalizedStrings::lookup(informative);
    for (const QString &key : buttonKeys)
        alert.buttons.append(LocalizedStrings::lookup(key));
    return alert;
}

} // namespace

AlertDescription MainPageAlertFactory::deletePreparedAlert(bool many)
{
    // Completes the string keys: many gives "payments.delete_prepared.title.many".
    const QString number = many ? u"many"_s : u"one"_s;
    return describe(u"payments.delete_prepared.title."_s + number,
                    u"payments.delete_prepared.description."_s + number,
                    {u"general.button.move_to_trash"_s, u"general.button.cancel"_s});
}

AlertDescription MainPageAlertFactory::editPreparedAlert()
{
    return describe(u"payments.edit_prepared.title.one"_s,
                    u"payments.edit_prepared.description.one"_s,
                    {u"general.button.edit"_s, u"general.button.cancel"_s});
}

AlertDescription MainPageAlertFactory::removeAlert()
{
    return describe(u"payments.remove.alert"_s, {},
                    {u"general.button.ok"_s, u"general.button.cancel"_s});
}

void MainPageAlertFactory::show(QWidget *window, const AlertDescription &alert,
                                Completion completion)
{
    // From here the box owns itself and goes when it closes.
    QMessageBox *box = makeAlert(alert, window).release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A window-modal box without a window would block nothing.
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    for (QAbstractButton *button : box->buttons()) {
        if (auto *push = qobject_cast<QPushButton *>(button)) {
            // An auto-default button would otherwise answer to Return.
            push->setAutoDefault(false);
            push->setDefault(false);
        }
    }
    box->installEventFilter(new KeyEquivalentBlocker(box));
    // The box is also the connection's context, so the completion is dropped with it. An empty
    // completion is allowed.
    QObject::connect(box, &QMessageBox::finished, box, [box, completion = std::move(completion)] {
        if (alertAnswer(*box) == 0 && completion)
            completion();
    });
    box->open();
}

} // namespace tarnwick
