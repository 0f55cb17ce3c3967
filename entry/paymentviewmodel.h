#pragma once

#include "addressviewmodel.h"

#include <model/storedcodes.h>
#include <platform/decimal.h>

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace tarnwick {

/// The editable copy of one payment or template: what the payment forms bind to and what code
/// lines and QR bills fill.
class PaymentViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString firstNumber READ firstNumber WRITE setFirstNumber NOTIFY firstNumberChanged)
    Q_PROPERTY(
        QString currencyCode READ currencyCode WRITE setCurrencyCode NOTIFY currencyCodeChanged)
    Q_PROPERTY(QDateTime executionDate READ executionDate WRITE setExecutionDate NOTIFY
                   executionDateChanged)
    Q_PROPERTY(qint32 fee READ fee WRITE setFee NOTIFY feeChanged)
    Q_PROPERTY(bool isUrgent READ isUrgent WRITE setIsUrgent NOTIFY isUrgentChanged)
    Q_PROPERTY(qint32 rawType READ rawType WRITE setRawType NOTIFY rawTypeChanged)
public:
    explicit PaymentViewModel(QObject *parent = nullptr);

    platform::UndoManager *undoManager() const { return m_undoManager; }
    /// Also the undo manager of the first and second address; the third keeps none.
    void setUndoManager(platform::UndoManager *undoManager);

    PaymentViewType type() const { return m_type; }
    void setType(PaymentViewType type) { m_type = type; }
    qint32 rawType() const { return m_rawType; }
    void setRawType(qint32 rawType);

    QString firstNumber() const { return m_firstNumber; }
    /// Records undo.
    void setFirstNumber(const QString &firstNumber);
    QString currencyCode() const { return m_currencyCode; }
    void setCurrencyCode(const QString &currencyCode);
    platform::Decimal amount() const { return m_amount; }
    void setAmount(const platform::Decimal &amount) { m_amount = amount; }
    QDateTime executionDate() const { return m_executionDate; }
    void setExecutionDate(const QDateTime &executionDate);
    qint32 fee() const { return m_fee; }
    void setFee(qint32 fee);
    bool isUrgent() const { return m_isUrgent; }
    void setIsUrgent(bool isUrgent);

    QString referenceNumber() const { return m_referenceNumber; }
    /// Also becomes `ocrReferenceNumber`.
    void setReferenceNumber(const QString &referenceNumber);
    /// The last reference number set; written directly by whoever must not touch the setters.
    std::optional<QString> ocrReferenceNumber;
    QString creditorAgentID() const { return m_creditorAgentID; }
    /// Records undo.
    void setCreditorAgentID(const QString &creditorAgentID);
    QString countryCode() const { return m_countryCode; }
    void setCountryCode(const QString &countryCode) { m_countryCode = countryCode; }
    QString creditorCountryCode() const { return m_creditorCountryCode; }
    void setCreditorCountryCode(const QString &code) { m_creditorCountryCode = code; }
    QString message() const { return m_message; }
    /// Records undo.
    void setMessage(const QString &message);
    QString invoiceNumber() const { return m_invoiceNumber; }
    /// Records undo.
    void setInvoiceNumber(const QString &invoiceNumber);
    std::optional<QDate> invoiceDate() const { return m_invoiceDate; }
    void setInvoiceDate(std::optional<QDate> invoiceDate) { m_invoiceDate = invoiceDate; }
    QString accountingText() const { return m_accountingText; }
    void setAccountingText(const QString &accountingText) { m_accountingText = accountingText; }

    AddressViewModel *firstAddress() const { return m_firstAddress; }
    AddressViewModel *secondAddress() const { return m_secondAddress; }
    AddressViewModel *thirdHiddenAddress() const { return m_thirdHiddenAddress; }
    /// The model takes \a address over; the one it replaces goes when control returns to the
    /// event loop.
    void setFirstAddress(AddressViewModel *address);
    void setSecondAddress(AddressViewModel *address);
    void setThirdHiddenAddress(AddressViewModel *address);

Q_SIGNALS:
    void firstNumberChanged();
    void currencyCodeChanged();
    void executionDateChanged();
    void feeChanged();
    void isUrgentChanged();
    void rawTypeChanged();

private:
    void setString(QString PaymentViewModel::*field,
                   void (PaymentViewModel::*setter)(const QString &), const QString &value);
    void replace(QPointer<AddressViewModel> &slot, AddressViewModel *address);

    QPointer<platform::UndoManager> m_undoManager;
    PaymentViewType m_type = PaymentViewType::orange;
    qint32 m_rawType = 0;
    QString m_firstNumber;
    QString m_currencyCode;
    platform::Decimal m_amount;
    QDateTime m_executionDate = QDateTime::currentDateTime();
    qint32 m_fee = 0;
    bool m_isUrgent = false;
    QString m_referenceNumber;
    QString m_creditorAgentID;
    QString m_countryCode;
    QString m_creditorCountryCode;
    QString m_message;
    QString m_invoiceNumber;
    std::optional<QDate> m_invoiceDate;
    QString m_accountingText;
    QPointer<AddressViewModel> m_firstAddress;
    QPointer<AddressViewModel> m_secondAddress;
    QPointer<AddressViewModel> m_thirdHiddenAddress;
};

} // namespace tarnwick
