#include "pairingcontroller.h"

#include "connectionmanager.h"

#include <platform/scanner.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace phonlink {

/// The panel's controls; the controller keeps them in step with its number.
class PairingPanel final : public QDialog {
public:
    PairingPanel()
    {
        setObjectName(u"PairingPanel"_s);
        setWindowTitle(PairingController::tr("Pair Phone"));
        m_message->setObjectName(u"messageLabel"_s);
        m_message->setWordWrap(true);
        m_field->setObjectName(u"pairingNumberField"_s);
        m_hint->setObjectName(u"pairingNumberHint"_s);
        m_hint->setText(PairingController::tr("The pairing number has four characters."));
        m_buttons->button(QDialogButtonBox::Ok)->setObjectName(u"okButton"_s);
        m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
        // Whoever asks can raise the panel, so a stray Return must not let them in.
        m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cancelButton"_s);
        m_buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_message);
        layout->addWidget(m_field);
        layout->addWidget(m_hint);
        layout->addWidget(m_buttons);
    }

    void setPeerAddress(const QString &peerAddress)
    {
        m_message->setText(
            peerAddress.isEmpty()
                ? PairingController::tr("A phone asks to pair with this computer. Type the "
                                        "number that the phone shows.")
                : PairingController::tr("The phone at %1 asks to pair with this computer. Type "
                                        "the number that the phone shows.")
                      .arg(peerAddress));
    }

    QLabel *m_message = new QLabel(this);
    QLineEdit *m_field = new QLineEdit(this);
    QLabel *m_hint = new QLabel(this);
    QDialogButtonBox *m_buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
};

PairingController::PairingController(QObject *parent)
    : QObject(parent)
    , m_window(std::make_unique<PairingPanel>())
{
    PairingPanel *panel = m_window.get();
    panel->setPeerAddress({});
    connect(panel->m_field, &QLineEdit::textEdited, this, &PairingController::setPairingNumber);
    connect(this, &PairingController::pairingNumberChanged, panel, [panel](const QString &number) {
        if (panel->m_field->text() != number) {
            panel->m_field->setText(number);
        }
    });
    connect(this, &PairingController::pairingNumberOkChanged, panel, [panel](bool ok) {
        panel->m_hint->setVisible(!ok);
        panel->m_buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
    });
    connect(panel->m_buttons, &QDialogButtonBox::accepted, this, &PairingController::okClicked);
    connect(panel->m_buttons, &QDialogButtonBox::rejected, this, &PairingController::cancelClicked);
    // Escape and the window's close button: a request left unanswered would leave the phone
    // waiting and its connection unread, so these count as Cancel.
    connect(panel, &QDialog::rejected, this, &PairingController::cancelClicked);
}

PairingController::~PairingController() = default;

QDialog *PairingController::window() const
{
    return m_window.get();
}

void PairingController::showWindow(const QString &peerAddress)
{
    setPairingNumber({});
    m_window->setPeerAddress(peerAddress);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->m_field->setFocus();
}

void PairingController::setPairingNumber(const QString &pairingNumber)
{
    if (pairingNumber == m_pairingNumber) {
        return;
    }
    m_pairingNumber = pairingNumber;
    m_pairingNumberOk = hasPairingNumberForm(pairingNumber);
    Q_EMIT pairingNumberChanged(m_pairingNumber);
    Q_EMIT pairingNumberOkChanged(m_pairingNumberOk);
}

bool PairingController::hasPairingNumberForm(const QString &text)
{
    return text.size() == 4 && tarnwick::platform::Scanner(text).scanInteger().has_value();
}

void PairingController::setConnectionDelegate(ConnectionManager *connectionDelegate)
{
    m_connectionDelegate = connectionDelegate;
}

void PairingController::dismiss()
{
    close();
    Q_EMIT closed();
}

void PairingController::okClicked()
{
    if (!m_pairingNumberOk) {
        return;
    }
    const QString number = m_pairingNumber;
    close();
    if (m_connectionDelegate) {
        m_connectionDelegate->pairAnswer(number);
    }
    Q_EMIT closed();
}

void PairingController::cancelClicked()
{
    close();
    if (m_connectionDelegate) {
        m_connectionDelegate->pairAbort();
    }
    Q_EMIT closed();
}

void PairingController::close()
{
    // Hidden before the manager hears of it, which may already ask for the next request; and
    // the number is not kept once it has been answered.
    m_window->hide();
    setPairingNumber({});
}

} // namespace phonlink
