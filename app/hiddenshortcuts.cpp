#include "hiddenshortcuts.h"

#include "document.h"

#include <QKeyEvent>

namespace tarnwick {

HiddenShortcuts::HiddenShortcuts(Send send, QObject *parent)
    : QObject(parent)
    , m_send(std::move(send))
{}

std::optional<HiddenShortcuts::Action> HiddenShortcuts::actionFor(const QKeyEvent &event)
{
    if (event.key() != Qt::Key_L)
        return std::nullopt;
    // The keypad flag says where a key is, not what the user held.
    const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
    if (held == Qt::ControlModifier)
        return Action::newPayment;
    if (held == (Qt::ControlModifier | Qt::ShiftModifier))
        return Action::qrCode;
    return std::nullopt;
}

HiddenShortcuts::Send HiddenShortcuts::toDocument(std::function<Document *()> currentDocument)
{
    return [currentDocument = std::move(currentDocument)](Action action) {
        Document *document = currentDocument ? currentDocument() : nullptr;
        if (!document)
            return;
        switch (action) {
        case Action::newPayment:
            document->hiddenNewPayment();
            return;
        case Action::qrCode:
            document->hiddenQRCode();
            return;
        }
    };
}

bool HiddenShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        if (actionFor(*static_cast<QKeyEvent *>(event))) {
            // Taken as a key press of its own, so that no shortcut of a window gets it first.
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        if (const auto action = actionFor(*static_cast<QKeyEvent *>(event))) {
            if (m_send)
                m_send(*action);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick
