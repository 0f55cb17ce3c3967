#include "pairingpanel.h"

#include <resources/localizedstrings.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

PairingPanel::PairingPanel(phonlink::PairingController &controller)
    : m_controller(&controller)
    , m_message(new QLabel(this))
    , m_field(new QLineEdit(this))
    , m_hint(new QLabel(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName(u"PairingPanel"_s);
    setWindowTitle(LocalizedStrings::lookup(u"phonlink.pairing.title"_s));
    m_message->setObjectName(u"messageLabel"_s);
    m_message->setWordWrap(true);
    m_field->setObjectName(u"pairingNumberField"_s);
    m_field->setText(controller.pairingNumber());
    m_hint->setObjectName(u"pairingNumberHint"_s);
    m_hint->setText(LocalizedStrings::lookup(u"phonlink.pairing.hint"_s));
    m_hint->setVisible(!controller.pairingNumberOk());
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(u"okButton"_s);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(controller.pairingNumberOk());
    // Whoever asks can raise the panel, so a stray Return must not let them in.
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cancelButton"_s);
    m_buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_field);
    layout->addWidget(m_hint);
    layout->addWidget(m_buttons);
    setPeerAddress({});

    connect(m_field, &QLineEdit::textEdited, &controller,
            &phonlink::PairingController::setPairingNumber);
    connect(&controller, &phonlink::PairingController::pairingNumberChanged, this,
            [this](const QString &number) {
                if (m_field->text() != number)
                    m_field->setText(number);
            });
    connect(&controller, &phonlink::PairingController::pairingNumberOkChanged, this,
            [this](bool ok) {
                m_hint->setVisible(!ok);
                m_buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
            });
    connect(m_buttons, &QDialogButtonBox::accepted, &controller,
            &phonlink::PairingController::okClicked);
    connect(m_buttons, &QDialogButtonBox::rejected, &controller,
            &phonlink::PairingController::cancelClicked);
    // Escape and the window's close button: a request left unanswered would leave the phone
    // waiting and its connection unread, so these count as Cancel.
    connect(this, &QDialog::rejected, &controller, &phonlink::PairingController::cancelClicked);
    connect(&controller, &phonlink::PairingController::windowHidden, this, &QWidget::hide);
}

void PairingPanel::showForRequest()
{
    m_field->setText(m_controller->pairingNumber());
    setPeerAddress(m_controller->peerAddress());
    show();
    raise();
    activateWindow();
    m_field->setFocus();
}

void PairingPanel::setPeerAddress(const QString &peerAddress)
{
    m_message->setText(
        peerAddress.isEmpty()
            ? LocalizedStrings::lookup(u"phonlink.pairing.message"_s)
            : LocalizedStrings::formatValue(u"phonlink.pairing.message_from"_s, peerAddress));
}

} // namespace tarnwick
