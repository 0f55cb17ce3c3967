#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace tarnwick {

class ExecutionDateButtonsHandler;
class TwoButtonsHandler;

/// The new-payments pane: which debit account, payment type, execution-date rule, banking-day
/// adjustment and accounting number a new payment starts with. Every change is stored at once.
class NewPaymentsPreferencesViewController final : public QWidget {
    Q_OBJECT
public:
    explicit NewPaymentsPreferencesViewController(QWidget *parent = nullptr);

    QRadioButton *lastDebitAccount() const { return m_lastDebitAccount; }
    QRadioButton *defaultDebitAccount() const { return m_defaultDebitAccount; }
    QRadioButton *lastPaymentType() const { return m_lastPaymentType; }
    QRadioButton *thisPaymentType() const { return m_thisPaymentType; }
    QComboBox *paymentType() const { return m_paymentType; }
    /// The four execution-date rules; a rule's number is its position.
    QList<QRadioButton *> executionDateButtons() const;
    QLineEdit *dayOfMonthField() const { return m_dayOfMonthField; }
    QLineEdit *todayPlusField() const { return m_todayPlusField; }
    QCheckBox *checkbox() const { return m_checkbox; }
    QComboBox *bankingDayPopUp() const { return m_bankingDayPopUp; }
    QLineEdit *accountingNumber() const { return m_accountingNumber; }

private:
    void createControls();
    void layOut();
    void showStoredValues();
    void debitAccountSelected(QAbstractButton *button);
    void paymentTypeSelected(QAbstractButton *button);
    void executionDateSelected(QAbstractButton *button);
    void checkboxAction();
    void bankingDayAction();
    void paymentTypeAction();
    void storePaymentType();

    QRadioButton *m_lastDebitAccount = nullptr;
    QRadioButton *m_defaultDebitAccount = nullptr;
    QRadioButton *m_lastPaymentType = nullptr;
    QRadioButton *m_thisPaymentType = nullptr;
    QComboBox *m_paymentType = nullptr;
    QRadioButton *m_lastDayUsed = nullptr;
    QRadioButton *m_todayPlus = nullptr;
    QRadioButton *m_dayOfMonth = nullptr;
    QRadioButton *m_lastDayOfMonth = nullptr;
    QLineEdit *m_dayOfMonthField = nullptr;
    QLineEdit *m_todayPlusField = nullptr;
    QCheckBox *m_checkbox = nullptr;
    QComboBox *m_bankingDayPopUp = nullptr;
    QLineEdit *m_accountingNumber = nullptr;
    TwoButtonsHandler *m_debitAccountHandler = nullptr;
    TwoButtonsHandler *m_paymentTypeHandler = nullptr;
    ExecutionDateButtonsHandler *m_executionDatesHandler = nullptr;
};

} // namespace tarnwick
