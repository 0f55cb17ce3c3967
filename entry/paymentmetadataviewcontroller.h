#pragma once

#include "accountingtextautocompletionprovider.h"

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
class ErrorTokenField;
class WildcardTokensFieldManager;
struct TemplateSearchReport;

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
/// template, and the search that fills a new payment from a template.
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
    ErrorTokenField *accountingTextField() const { return m_accountingTextField; }
    WildcardTokensFieldManager *accountingTextManager() const { return m_accountingTextManager; }
    QToolButton *tokensNextButton() const { return m_tokensNextButton; }
    /// Offers earlier accounting texts while the field holds one piece of typed text.
    QCompleter *accountingTextCompleter() const { return m_accountingTextCompleter; }
    QCompleter *tagsCompleter() const { return m_tagsCompleter; }
    QLineEdit *accountingNumberField() const { return m_accountingNumberField; }
    QLineEdit *invoiceNumberField() const { return m_invoiceNumberField; }
    ErrorTextField *invoiceDateField() const { return m_invoiceDateField; }
    QToolButton *calendarButton() const { return m_calendarButton; }
    ErrorTokenField *tagsField() const { return m_tagsField; }
    QLineEdit *searchField() const { return m_searchField; }
    /// The templates the search found, under the search field while it has any.
    QListWidget *templatesList() const { return m_templatesList; }

    /// The date variables the accounting text offers, in the order of its button's menu.
    static QList<WildcardToken> accountingTextTokens();
    /// The format the invoice-date field shows and reads.
    static QString invoiceDateFormat();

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
    /// Makes \a text the model's accounting text; undoable. \a updateField shows it in the field.
    void changeAccountingText(const QString &text, bool updateField);
    /// Makes \a date the model's invoice date; undoable. \a updateField shows it in the field.
    void changeInvoiceDate(std::optional<QDate> date, bool updateField);
    /// The invoice-date popup's choice: reaches the model as a typed date does.
    void chooseInvoiceDate(QDate date);
    /// The tags of the document that begin with \a substring, case-insensitively, and are not
    /// among the tags already in the field; in store order.
    QStringList tagCompletions(const QString &substring) const;

    /// Fills the payment from \a paymentTemplate, switching to its type when needed.
    void selectTemplate(PaymentTemplate *paymentTemplate);
    /// Applies a code line recognised by the search, with its template when one was found.
    void templatesSearchDidChoose(const TemplateSearchReport &report);

protected:
    /// Up and Down in the search field move through the templates found.
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    /// Ends the bindings of the current model; \a forget drops its undo steps of this pane.
    void unbind(bool forget = true);
    /// Binds the current model anew after it was filled from elsewhere.
    void rebind();
    void showAccountingText(const QString &text);
    void accountingTextEdited();
    /// Rechecks the accounting text's length whenever what decides the record changes.
    void watchAccountingTextLength(PaymentViewModel &model);
    /// Warns on the accounting text when the DTA record of the payment keeps only its start.
    void checkAccountingTextLength();
    void showInvoiceDate();
    void invoiceDateDidEndEditing();
    void tagsDidEndEditing();
    void tagsTextEdited();
    /// Shows \a tags as the field's tokens.
    void showTags(const QStringList &tags);
    void searchTextEdited(const QString &text);
    void searchReturnPressed();
    /// Applies the search text when it is a code line; false when it is none.
    bool applySearchCodeLine();
    void closeTemplatesList();
    void updateSearchVisibility();
    void didApplyTemplate(PaymentTemplate *paymentTemplate);

    PaymentMetadataViewControllerDelegate *m_delegate = nullptr;
    QPointer<PaymentViewModel> m_paymentViewModel;
    bool m_isTypeChangable = true;
    PaymentTemplate *m_selectedTemplate = nullptr;
    bool m_changedCurrency = false;
    bool m_updatingControls = false;
    // The user moved in the templates list with the arrow keys.
    bool m_templateRowChosen = false;
    /// The accounts of the popup's entries, in their order; none for the automatic number.
    QList<DebitAccount *> m_accounts;
    QList<PaymentViewType> m_types;
    QFormLayout *m_formLayout = nullptr;
    QHBoxLayout *m_invoiceDateRow = nullptr;
    QHBoxLayout *m_executionDateRow = nullptr;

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
    QLineEdit *m_searchField = nullptr;
    QListWidget *m_templatesList = nullptr;
    QList<PaymentTemplate *> m_foundTemplates;
    ErrorTokenField *m_accountingTextField = nullptr;
    WildcardTokensFieldManager *m_accountingTextManager = nullptr;
    QToolButton *m_tokensNextButton = nullptr;
    QCompleter *m_accountingTextCompleter = nullptr;
    AccountingTextAutocompletionProvider m_accountingTextCompletion;
    QLineEdit *m_accountingNumberField = nullptr;
    QLineEdit *m_invoiceNumberField = nullptr;
    ErrorTextField *m_invoiceDateField = nullptr;
    QToolButton *m_calendarButton = nullptr;
    ErrorTokenField *m_tagsField = nullptr;
    bool m_showingTags = false;
    QCompleter *m_tagsCompleter = nullptr;
    PaymentCurrencyHandler *m_currencyHandler = nullptr;
    QMetaObject::Connection m_contextConnection;
    /// Parent of this model's subscriptions, replaced with the model.
    QObject *m_modelScope = nullptr;
    /// Parent of the subscriptions to the model's second address, replaced with the address.
    QPointer<QObject> m_secondAddressScope;
};

} // namespace tarnwick
