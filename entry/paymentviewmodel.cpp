#include "paymentviewmodel.h"

#include <platform/undomanager.h>

namespace tarnwick {

PaymentViewModel::PaymentViewModel(QObject *parent)
    : QObject(parent)
    , m_firstAddress(new AddressViewModel(nullptr, this))
    , m_secondAddress(new AddressViewModel(nullptr, this))
    , m_thirdHiddenAddress(new AddressViewModel(nullptr, this))
{}

void PaymentViewModel::setUndoManager(platform::UndoManager *undoManager)
{
    m_undoManager = undoManager;
    if (m_firstAddress)
        m_firstAddress->setUndoManager(undoManager);
    if (m_secondAddress)
        m_secondAddress->setUndoManager(undoManager);
}

void PaymentViewModel::setRawType(qint32 rawType)
{
    m_rawType = rawType;
    Q_EMIT rawTypeChanged();
}

void PaymentViewModel::setString(QString PaymentViewModel::*field,
                                 void (PaymentViewModel::*setter)(const QString &),
                                 const QString &value)
{
    const QString previous = this->*field;
    this->*field = value;
    // Undo calls the same setter, so undoing records the redo.
    if (m_undoManager) {
        m_undoManager->registerUndo(this,
                                    [self = QPointer<PaymentViewModel>(this), setter, previous] {
                                        if (self)
                                            (self.data()->*setter)(previous);
                                    });
    }
}

void PaymentViewModel::setFirstNumber(const QString &firstNumber)
{
    setString(&PaymentViewModel::m_firstNumber, &PaymentViewModel::setFirstNumber, firstNumber);
    Q_EMIT firstNumberChanged();
}

void PaymentViewModel::setCurrencyCode(const QString &currencyCode)
{
    m_currencyCode = currencyCode;
    Q_EMIT currencyCodeChanged();
}

void PaymentViewModel::setExecutionDate(const QDateTime &executionDate)
{
    m_executionDate = executionDate;
    Q_EMIT executionDateChanged();
}

void PaymentViewModel::setFee(qint32 fee)
{
    m_fee = fee;
    Q_EMIT feeChanged();
}

void PaymentViewModel::setIsUrgent(bool isUrgent)
{
    m_isUrgent = isUrgent;
    Q_EMIT isUrgentChanged();
}

void PaymentViewModel::setReferenceNumber(const QString &referenceNumber)
{
    m_referenceNumber = referenceNumber;
    ocrReferenceNumber = referenceNumber;
}

void PaymentViewModel::setCreditorAgentID(const QString &creditorAgentID)
{
    setString(&PaymentViewModel::m_creditorAgentID, &PaymentViewModel::setCreditorAgentID,
              creditorAgentID);
}

void PaymentViewModel::setMessage(const QString &message)
{
    setString(&PaymentViewModel::m_message, &PaymentViewModel::setMessage, message);
}

void PaymentViewModel::setInvoiceNumber(const QString &invoiceNumber)
{
    setString(&PaymentViewModel::m_invoiceNumber, &PaymentViewModel::setInvoiceNumber,
              invoiceNumber);
}

void PaymentViewModel::replace(QPointer<AddressViewModel> &slot, AddressViewModel *address)
{
    if (slot == address)
        return;
    if (slot)
        slot->deleteLater();
    if (address)
        address->setParent(this);
    slot = address;
}

void PaymentViewModel::setFirstAddress(AddressViewModel *address)
{
    replace(m_firstAddress, address);
}

void PaymentViewModel::setSecondAddress(AddressViewModel *address)
{
    replace(m_secondAddress, address);
}

void PaymentViewModel::setThirdHiddenAddress(AddressViewModel *address)
{
    replace(m_thirdHiddenAddress, address);
}

} // namespace tarnwick
