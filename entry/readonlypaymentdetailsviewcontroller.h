#pragma once

#include "readonlypaymenttypeviewcontroller.h"

#include <QPointer>
#include <QWidget>

namespace tarnwick::platform {
class FetchedResultsController;
}

namespace tarnwick {

class PaymentViewModel;
class ReadonlyMetadataViewController;

/// Registers the read-only payment-type views under their scenes of the storyboard "Payments".
void registerReadonlyPaymentScenes();

/// A payment shown without editing: the metadata pane above the read-only view of its type.
/// The view follows the payment in the store and shows it anew whenever it changes.
class ReadonlyPaymentDetailsViewController final : public QWidget {
    Q_OBJECT

public:
    explicit ReadonlyPaymentDetailsViewController(QWidget *parent = nullptr);
    ~ReadonlyPaymentDetailsViewController() override;

    PaymentViewModel *paymentViewModel() const;
    /// The shown payment, shown at once; the view owns it from now on unless it has an owner.
    void setPaymentViewModel(PaymentViewModel *model);

    ReadonlyMetadataViewController *metadata() const { return m_metadata; }
    /// The view of the payment's type; none for a type without one.
    ReadonlyPaymentTypeViewController *controller() const { return m_controller; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void embedPaymentTypeView();
    void followStoredPayment();
    void storedPaymentDidChange();

    QPointer<PaymentViewModel> m_paymentViewModel;
    ReadonlyMetadataViewController *m_metadata = nullptr;
    QWidget *m_contentView = nullptr;
    QPointer<ReadonlyPaymentTypeViewController> m_controller;
    QPointer<platform::FetchedResultsController> m_fetchedController;
};

} // namespace tarnwick
