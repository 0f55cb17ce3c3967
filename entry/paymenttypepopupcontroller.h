#pragma once

#include <model/storedcodes.h>

#include <QList>
#include <QObject>
#include <QPointer>

class QComboBox;
class QWidget;

namespace tarnwick {

class PaymentViewModel;

/// The payment-type popup of a payment: offers the types that have a form, and makes the
/// user's choice the payment's type as one undoable step, asking first when the form holds data
/// the change would clear.
class PaymentTypePopUpController final : public QObject {
    Q_OBJECT

public:
    /// Makes the popup as a child of \a parent.
    explicit PaymentTypePopUpController(QWidget *parent);

    QComboBox *button() const { return m_button; }

    /// Follows the type of \a model; none unbinds the popup.
    void setViewModel(PaymentViewModel *model);
    /// Shows \a type as the popup's choice.
    void selectType(PaymentViewType type);
    /// Switches the payment to \a type, clearing its form, unless it has that type already or
    /// the popup does not offer it.
    void changeTypeTo(PaymentViewType type);
    /// The user chose another currency: a type change now asks before it clears the form.
    void noteCurrencyChanged() { m_changedCurrency = true; }

Q_SIGNALS:
    /// The payment has taken \a type; its form is to be made anew.
    void typeChanged(PaymentViewType type);

private:
    /// The user's choice of a type in the popup: asks first when data would be lost.
    void confirmTypeChange();
    /// Makes the type at \a index of the popup the model's type; undoable.
    void changeType(int index, bool selectInPopup, bool clearForm);

    /// The pane the popup is part of, and its alert's parent.
    QWidget *m_pane = nullptr;
    QComboBox *m_button = nullptr;
    QList<PaymentViewType> m_types;
    QPointer<PaymentViewModel> m_model;
    /// Parent of the subscriptions to the model, replaced with it.
    QObject *m_modelScope = nullptr;
    bool m_changedCurrency = false;
};

} // namespace tarnwick
