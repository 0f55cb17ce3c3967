#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tarnwick {

class PaymentViewModel;

/// A payment in the trash, shown without editing in a `PaymentDetailsWindowController`. Until
/// this view is built, it shows only the payment's title and keeps its view model.
class ReadonlyPaymentDetailsViewController final : public QWidget {
    Q_OBJECT

public:
    explicit ReadonlyPaymentDetailsViewController(QWidget *parent = nullptr);

    PaymentViewModel *paymentViewModel() const;
    /// The shown payment; the view owns it from now on.
    void setPaymentViewModel(PaymentViewModel *model);

private:
    QPointer<PaymentViewModel> m_paymentViewModel;
    QLabel *m_title = nullptr;
};

} // namespace tarnwick
