#pragma once

#include "accountingtextautocompletionprovider.h"

#include <model/wildcardtoken.h>

#include <QList>
#include <QObject>
#include <QPointer>

class QCompleter;
class QToolButton;
class QWidget;

namespace tarnwick {

class ErrorTokenField;
class PaymentViewModel;
class WildcardTokensFieldManager;

/// The accounting text of a payment: a token field with the date variables, the button that
/// inserts them, completion from earlier payments, undoable changes, and a warning when the
/// DTA record of the payment keeps only the text's start.
class AccountingTextFieldController final : public QObject {
    Q_OBJECT

public:
    /// Makes the field and its button as children of \a parent.
    explicit AccountingTextFieldController(QWidget *parent);

    /// The date variables the text offers, in the order of its button's menu.
    static QList<WildcardToken> accountingTextTokens();

    ErrorTokenField *field() const { return m_field; }
    QToolButton *tokensNextButton() const { return m_tokensNextButton; }
    /// Offers earlier accounting texts while the field holds one piece of typed text.
    QCompleter *completer() const { return m_completer; }

    /// Shows the text of \a model and writes the user's changes to it; none unbinds the field.
    void setViewModel(PaymentViewModel *model);
    /// Makes \a text the model's accounting text; undoable. \a updateField shows it in the
    /// field.
    void changeAccountingText(const QString &text, bool updateField);

private:
    void showAccountingText(const QString &text);
    void textEdited();
    void completionChosen(const QString &chosen);
    /// Rechecks the text's length whenever what decides the record changes.
    void watchLength(PaymentViewModel &model);
    void watchSecondAddress();
    /// Warns on the field when the DTA record of the payment keeps only the text's start.
    void checkLength();

    ErrorTokenField *m_field = nullptr;
    WildcardTokensFieldManager *m_manager = nullptr;
    QToolButton *m_tokensNextButton = nullptr;
    QCompleter *m_completer = nullptr;
    AccountingTextAutocompletionProvider m_completion;
    QPointer<PaymentViewModel> m_model;
    /// Parent of the subscriptions to the model, replaced with it.
    QObject *m_modelScope = nullptr;
    /// Parent of the subscriptions to the model's second address, replaced with the address.
    QPointer<QObject> m_secondAddressScope;
};

} // namespace tarnwick
