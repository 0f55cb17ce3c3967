#pragma once

#include <phonlink/pairingcontroller.h>

#include <QDialog>
#include <QPointer>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace tarnwick {

/// The pairing panel, named "PairingPanel": the number that the phone shows, with OK and Cancel,
/// bound to its controller. It goes when the controller's window goes; Escape and the window's
/// close button count as Cancel.
class PairingPanel final : public QDialog {
    Q_OBJECT
public:
    explicit PairingPanel(phonlink::PairingController &controller);

    phonlink::PairingController *controller() const { return m_controller; }
    /// Shows the panel in front with the controller's number, naming the phone that asks.
    void showForRequest();

private:
    void setPeerAddress(const QString &peerAddress);

    QPointer<phonlink::PairingController> m_controller;
    QLabel *m_message;
    QLineEdit *m_field;
    QLabel *m_hint;
    QDialogButtonBox *m_buttons;
};

} // namespace tarnwick
