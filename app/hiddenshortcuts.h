#pragma once

#include <QObject>

#include <functional>
#include <optional>

class QKeyEvent;

namespace tarnwick {

class Document;

/// The two keys that work in every window without a menu item: Ctrl-L for a new payment and
/// Ctrl-Shift-L for a QR code. Only these exact modifiers count; any further one (Alt, Meta)
/// lets the key pass. Qt does not tell whether Caps Lock is on, so Caps Lock does not stop them.
class HiddenShortcuts final : public QObject {
public:
    enum class Action { newPayment, qrCode };
    /// Receives the action; the key is taken whether or not anything handles it.
    using Send = std::function<void(Action action)>;

    explicit HiddenShortcuts(Send send, QObject *parent = nullptr);

    static std::optional<Action> actionFor(const QKeyEvent &event);
    /// Sends the keys to the document \a currentDocument gives; without one they do nothing.
    static Send toDocument(std::function<Document *()> currentDocument);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Send m_send;
};

} // namespace tarnwick
