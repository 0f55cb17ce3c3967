#pragma once

#include "paymentviewmodel.h"

#include <model/storedcodes.h>
#include <rules/paymentvalidator.h>

#include <QCheckBox>
#include <QList>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tarnwick {

namespace platform {
struct ObjectsChange;
}

class AmountField;
class DebitAccount;
class ErrorDatePicker;
class ErrorPopUpButton;
class ErrorTextField;
class PaymentCurrencyHandler;
class PaymentTemplate;

/// The role of the payment details window towards its metadata pane.
class PaymentMetadataViewControllerDelegate {
public:
    /// Replaces the payment-type form by a new one for the model's current type and account.
    virtual void reloadPaymentTypeForm() = 0;

protected:
    ~PaymentMetadataViewControllerDelegate() = default;
};

/// The pane of a payment window with what every payment type shares: debit account, type,
/// currency, creditor account, amount and execution date, the title of a template, and the
/// check box that saves the payment as a template.
class PaymentMetadataViewController final : public QWidget {
    Q_OBJECT

public:
    explicit PaymentMetadataViewController(QWidget *parent = nullptr);
    ~PaymentMetadataViewController() override;

    /// The payment types the type popup offers, in its order.
    static QList<PaymentViewType> selectableTypes();

    PaymentMetadataViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PaymentMetadataViewControllerDelegate *delegate) { m_delegate = delegate; }
    PaymentViewModel *paymentViewModel() const { return m_paymentViewModel; }
    /// Binds the pane to \a model; none unbinds it.
    void setPaymentViewModel(PaymentViewModel *model);

    /// Whether the user may change the payment's type (only for a new payment).
    bool isTypeChangable() const { return m_isTypeChangable; }
    void setTypeChangable(bool changable);
    /// The template the payment was filled from, or none.
    PaymentTemplate *selectedTemplate() const { return m_selectedTemplate; }
    void setSelectedTemplate(PaymentTemplate *paymentTemplate);
    /// Shows the template check box as the selected template asks.
    void updateTemplateCheckbox();

    /// The template check box of the window, when the pane has been given one.
    QCheckBox *checkboxButton() const { return m_checkboxButton; }
    void setCheckboxButton(QCheckBox *checkbox);

    QLineEdit *amountField() const;
    ErrorTextField *creditorAccountField() const { return m_creditorAccountField; }
    ErrorPopUpButton *debitAccountButton() const { return m_debitAccountButton; }
    QLabel *accountNumberLabel() const { return m_accountNumberLabel; }
    QComboBox *typeButton() const { return m_typeButton; }
    ErrorPopUpButton *currencyButton() const { return m_currencyButton; }
    ErrorDatePicker *executionDatePicker() const { return m_executionDatePicker; }
    QLineEdit *titleField() const { return m_titleField; }

    /// Removes the error hints of the pane's controls.
    void clearErrors();
    /// Puts the hint of \a error on its control, when the control is the pane's.
    void showError(PaymentValidator::Error error);

    /// Makes \a account (or none) the model's debit account and shows it.
    void changeAccount(DebitAccount *account);
    /// The user's choice of the account at \a index of the popup: undoable, and the form follows.
    void changeAccountToIndex(int index);
    /// The user's choice of a type in the popup: asks first when data would be lost.
    void confirmTypeChange();
    /// Makes the type at \a index of the popup the model's type; undoable.
    void changeType(int index, bool selectInPopup, bool clearForm);
    /// Makes \a code the model's currency; undoable.
    void changeCurrency(const QString &code, bool selectInPopup);

private:
    void accountsDidChange(const platform::ObjectsChange &change);
    void bind(PaymentViewModel &model);
    void reloadAccountsPopup();
    void selectAccount(DebitAccount *account);
    void setAccountUndoably(DebitAccount *account);
    void showTemplateLayout(bool isTemplate);
    void setCreditorAccountFormatter(PaymentViewType type);
    void refreshExecutionDate();
    /// Warns of a bank holiday or of a date further ahead than the bank takes orders.
    void dateDidChange();
    void unbind();

    PaymentMetadataViewControllerDelegate *m_delegate = nullptr;
    QPointer<PaymentViewModel> m_paymentViewModel;
    bool m_isTypeChangable = true;
    PaymentTemplate *m_selectedTemplate = nullptr;
    bool m_changedCurrency = false;
    bool m_updatingControls = false;
    /// The accounts of the popup's entries, in their order; none for the automatic number.
    QList<DebitAccount *> m_accounts;
    QList<PaymentViewType> m_types;

    QPointer<QCheckBox> m_checkboxButton;
    ErrorPopUpButton *m_debitAccountButton = nullptr;
    QLabel *m_accountNumberLabel = nullptr;
    QComboBox *m_typeButton = nullptr;
    ErrorPopUpButton *m_currencyButton = nullptr;
    ErrorTextField *m_creditorAccountField = nullptr;
    AmountField *m_amountField = nullptr;
    ErrorDatePicker *m_executionDatePicker = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLineEdit *m_titleField = nullptr;
    PaymentCurrencyHandler *m_currencyHandler = nullptr;
    QMetaObject::Connection m_contextConnection;
    /// Parent of this model's subscriptions, replaced with the model.
    QObject *m_modelScope = nullptr;
};

} // namespace tarnwick
