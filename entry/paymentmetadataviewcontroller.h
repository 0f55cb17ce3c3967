#pragma once

#include "accountingtextfieldcontroller.h"
#include "debitaccountpopupcontroller.h"
#include "executiondatefieldcontroller.h"
#include "invoicedatefieldcontroller.h"
#include "paymenttypepopupcontroller.h"
#include "tagsfieldcontroller.h"
#include "templatessearchcontainer.h"

#include <rules/paymentviewmodel.h>

#include <model/storedcodes.h>
#include <model/wildcardtoken.h>
#include <rules/paymentvalidator.h>

#include <QCheckBox>
#include <QList>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QCompleter;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class QVBoxLayout;

namespace tarnwick {

class AmountField;
class ErrorDatePicker;
class ErrorDisplayable;
class ErrorPopUpButton;
class ErrorTextField;
class ErrorTokenField;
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
/// currency, creditor account, amount, execution date, accounting text and number, invoice
/// number and date, tags, the title of a template, the check box that saves the payment as a
/// template, and the search that fills a new payment from a template. It lays them out, binds
/// them to the payment and applies the template the search finds; the debit account, the
/// accounting text, the invoice date, the tags and the search each have a controller of their
/// own.
class PaymentMetadataViewController final : public QWidget {
    Q_OBJECT

public:
    explicit PaymentMetadataViewController(QWidget *parent = nullptr);
    ~PaymentMetadataViewController() override;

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

    // The pane's controls, for the window and for tests.
    QLineEdit *amountField() const;
    ErrorTextField *creditorAccountField() const { return m_creditorAccountField; }
    ErrorPopUpButton *debitAccountButton() const { return m_debitAccount->button(); }
    QComboBox *typeButton() const { return m_type->button(); }
    ErrorPopUpButton *currencyButton() const { return m_currencyButton; }
    ErrorDatePicker *executionDatePicker() const { return m_executionDate->picker(); }
    QLineEdit *titleField() const { return m_titleField; }
    ErrorTokenField *accountingTextField() const { return m_accountingText->field(); }
    QToolButton *tokensNextButton() const { return m_accountingText->tokensNextButton(); }
    /// Offers earlier accounting texts while the field holds one piece of typed text.
    QCompleter *accountingTextCompleter() const { return m_accountingText->completer(); }
    QCompleter *tagsCompleter() const { return m_tags->completer(); }
    QLineEdit *accountingNumberField() const { return m_accountingNumberField; }
    QLineEdit *invoiceNumberField() const { return m_invoiceNumberField; }
    ErrorTextField *invoiceDateField() const { return m_invoiceDate->field(); }
    ErrorTokenField *tagsField() const { return m_tags->field(); }
    QLineEdit *searchField() const { return m_search->searchField(); }
    /// The templates the search found, under the search field while it has any.
    QListWidget *templatesList() const { return m_search->templatesList(); }

    /// The date variables the accounting text offers, in the order of its button's menu.
    static QList<WildcardToken> accountingTextTokens()
    {
        return AccountingTextFieldController::accountingTextTokens();
    }

    /// What Tab goes through in the pane, from top to bottom as the controls stand: the template
    /// search, then the form row by row, each row from left to right.
    QList<QWidget *> keyViews() const;

    /// Removes the error hints of the pane's controls.
    void clearErrors();
    /// Puts the hint of \a error on its control, when the control is the pane's.
    void showError(PaymentValidator::Error error);

    /// The invoice-date popup's choice: reaches the model as a typed date does.
    void chooseInvoiceDate(QDate date) { m_invoiceDate->chooseInvoiceDate(date); }
    /// The tags of the document that begin with \a substring, case-insensitively, and are not
    /// among the tags already in the field; in store order.
    QStringList tagCompletions(const QString &substring) const
    {
        return m_tags->completions(substring);
    }

private:
    void createForm(QVBoxLayout &outer);
    void connectControls();
    void bind(PaymentViewModel &model);
    void bindFields(PaymentViewModel &model);
    void observeModel(PaymentViewModel &model);
    void showPaymentOrTemplate(PaymentViewModel &model);
    /// Ends the bindings of the current model; \a forget drops its undo steps of this pane.
    void unbind(bool forget = true);
    /// Binds the current model anew after it was filled from elsewhere.
    void rebind();
    void reloadPaymentTypeForm();
    void typeChanged(PaymentViewType type);
    /// The currency popup's choice: asks first when the payment would lose its fees or urgency,
    /// and keeps the currency on no.
    void chooseCurrency(int index);
    /// Makes \a code the model's currency; undoable.
    void changeCurrency(const QString &code, bool selectInPopup);
    /// Shows the amount with the decimals of the payment's currency.
    void updateAmountFormat();
    void showTemplateLayout(bool isTemplate);
    void setCreditorAccountFormatter(PaymentViewType type);
    /// Warns of a bank holiday or of a date further ahead than the bank takes orders.
    void dateDidChange();
    void updateSearchVisibility();
    ErrorDisplayable *errorControl(PaymentValidator::Error error) const;

    // Applying what the template search found.
    /// Fills the payment from \a paymentTemplate, switching to its type when needed.
    void selectTemplate(PaymentTemplate *paymentTemplate);
    /// Applies a code line recognised by the search, with its template when one was found.
    void templatesSearchDidChoose(const TemplateSearchReport &report);
    void didApplyTemplate(PaymentTemplate *paymentTemplate);
    /// Why the creditor's IBAN fails its check, for \a error of a form that takes an IBAN there;
    /// empty otherwise.
    QString ibanRefusal(PaymentValidator::Error error, std::optional<PaymentViewType> type) const;

    PaymentMetadataViewControllerDelegate *m_delegate = nullptr;
    QPointer<PaymentViewModel> m_paymentViewModel;
    bool m_isTypeChangable = true;
    PaymentTemplate *m_selectedTemplate = nullptr;
    QFormLayout *m_formLayout = nullptr;
    QHBoxLayout *m_invoiceDateRow = nullptr;
    QHBoxLayout *m_executionDateRow = nullptr;

    QPointer<QCheckBox> m_checkboxButton;
    // Made in this order, which is the order of the keyboard focus.
    DebitAccountPopUpController *m_debitAccount = nullptr;
    PaymentTypePopUpController *m_type = nullptr;
    ErrorPopUpButton *m_currencyButton = nullptr;
    ErrorTextField *m_creditorAccountField = nullptr;
    AmountField *m_amountField = nullptr;
    ExecutionDateFieldController *m_executionDate = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLineEdit *m_titleField = nullptr;
    TemplatesSearchContainer *m_search = nullptr;
    AccountingTextFieldController *m_accountingText = nullptr;
    QLineEdit *m_accountingNumberField = nullptr;
    QLineEdit *m_invoiceNumberField = nullptr;
    InvoiceDateFieldController *m_invoiceDate = nullptr;
    TagsFieldController *m_tags = nullptr;
    PaymentCurrencyHandler *m_currencyHandler = nullptr;
    /// Parent of this model's subscriptions, replaced with the model.
    QObject *m_modelScope = nullptr;
    /// The decimals the amount field shows.
    int m_amountDecimals = 2;
};

} // namespace tarnwick
