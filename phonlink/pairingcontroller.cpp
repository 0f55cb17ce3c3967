#include "pairingcontroller.h"

#include "connectionmanager.h"

#include <platform/scanner.h>

namespace phonlink {

PairingController::PairingController(QObject *parent)
    : QObject(parent)
{}

PairingController::~PairingController() = default;

void PairingController::showWindow(const QString &peerAddress)
{
    setPairingNumber({});
    m_peerAddress = peerAddress;
    m_windowShown = true;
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

ConnectionManager *PairingController::connectionDelegate() const
{
    return m_connectionDelegate;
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
    m_windowShown = false;
    Q_EMIT windowHidden();
    setPairingNumber({});
}

} // namespace phonlink
