#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QLabel;
class QWidget;

namespace tarnwick {

namespace platform {
struct ObjectsChange;
}

class DebitAccount;
class ErrorPopUpButton;
class PaymentViewModel;

/// The debit-account popup of a payment with the chosen account's number beside it: offers the
/// document's active accounts, follows their changes, and makes the user's choice the payment's
/// account as one undoable step. A template's account is chosen when it is used, and a payment
/// in an order or the archive keeps its own.
class DebitAccountPopUpController final : public QObject {
    Q_OBJECT

public:
    /// Makes the popup and the number label as children of \a parent.
    explicit DebitAccountPopUpController(QWidget *parent);

    ErrorPopUpButton *button() const { return m_button; }
    QLabel *numberLabel() const { return m_numberLabel; }

    /// Offers the accounts of the document of \a model, showing its account; none empties it.
    void setViewModel(PaymentViewModel *model);
    /// Fills the popup anew and shows the model's account, or none when it is no longer offered.
    void reload();
    /// Shows the account the model is bound with: a template's automatic number, a fixed
    /// account that cannot be changed, or any account to choose.
    void showBoundAccount();
    /// Makes \a account (or none) the model's debit account and shows it.
    void changeAccount(DebitAccount *account);

Q_SIGNALS:
    /// The model's account was set (to the same one, too).
    void accountChanged();
    /// The payment's form must be made anew for the account the user chose.
    void paymentTypeFormReloadNeeded();

private:
    void accountsDidChange(const platform::ObjectsChange &change);
    /// The user's choice: asks first when the payment could not keep its country or currency.
    void chooseAccount(DebitAccount *account);
    void setAccountUndoably(DebitAccount *account);
    void showAutomaticNumber();

    ErrorPopUpButton *m_button = nullptr;
    QLabel *m_numberLabel = nullptr;
    QPointer<PaymentViewModel> m_model;
    QMetaObject::Connection m_contextConnection;
    /// The accounts of the popup's entries, in their order; none for the automatic number.
    QList<DebitAccount *> m_accounts;
};

} // namespace tarnwick
