#pragma once

#include <rules/paymentviewmodel.h>

#include <QObject>
#include <QPointer>
#include <QStringList>

class QComboBox;

namespace tarnwick {

/// Keeps the currency popup of a payment's metadata pane in step with the payment: offers the
/// currencies its type, its debit account and its creditor's country allow, and replaces a
/// currency no longer offered, telling the user why unless the type changed.
class PaymentCurrencyHandler final : public QObject {
    Q_OBJECT

public:
    /// Why the offered currencies are looked at again.
    enum class ChangeReason { debitAccount = 0, country = 1, type = 2 };

    explicit PaymentCurrencyHandler(QComboBox *currencyButton, QObject *parent = nullptr);

    PaymentViewModel *viewModel() const { return m_viewModel; }
    /// Follows \a model from now on, and no earlier one.
    void setViewModel(PaymentViewModel *model);

    /// Refills the popup and repairs the model's currency.
    void reloadCurrencies(ChangeReason reason);
    /// Selects the model's currency in the popup, when it is offered.
    void selectCurrentCurrency();
    /// The currencies the international-payment master data allow for the payment.
    QStringList internationalPaymentCurrencies() const;
    /// The currencies offered for \a model, in popup order, upper-cased.
    QStringList offeredCurrencies(const PaymentViewModel &model) const;

private:
    void observeViewModel();

    QPointer<QComboBox> m_currencyButton;
    QPointer<PaymentViewModel> m_viewModel;
    /// Owner of the observations of the model, replaced with it.
    QObject *m_observers = nullptr;
};

} // namespace tarnwick
