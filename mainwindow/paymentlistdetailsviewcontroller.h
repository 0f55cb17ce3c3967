#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QWindow;

namespace tarnwick {

class Payment;
class PaymentListDetailsView;
class PaymentViewModel;
class ReadonlyPaymentDetailsViewController;

/// The pane beside a payments list: pictures of the last three selected payments, each the
/// read-only view of the payment on a tilted card, or a grey placeholder when none is shown.
/// International cash payments have no form and get no card. The pane rebuilds when its owner
/// hands it new payments and when its window moves to another screen; the cards do not follow
/// later changes of the payments.
class PaymentListDetailsViewController final : public QWidget {
    Q_OBJECT

public:
    /// At most this many cards lie on the pile.
    static constexpr int maximumShown = 3;

    explicit PaymentListDetailsViewController(QWidget *parent = nullptr);
    ~PaymentListDetailsViewController() override;

    /// The selected payments in the owner's order; the pane owns the models from now on. Call
    /// `reloadDetails()` to show them.
    QList<PaymentViewModel *> paymentViewModels() const;
    void setPaymentViewModels(const QList<PaymentViewModel *> &models);
    /// Hands the pane a model for each of \a payments and rebuilds. Only the payments that can
    /// get a card are loaded: a selection of thousands stays quick.
    void setPayments(const QList<Payment *> &payments);

    /// The read-only views pictured on the cards, bottom card first.
    QList<ReadonlyPaymentDetailsViewController *> details() const;
    /// Rebuilds every card from the models.
    void reloadDetails();
    /// Rebuilds when \a window is the pane's own, so that the pictures suit its new screen.
    void didChangeScreen(QWindow *window);

    PaymentListDetailsView *view() const { return m_view; }
    /// Whether cards are shown rather than the placeholder.
    bool isContentAvailable() const;

    /// The tilt of card \a index (from 0, bottom first) when \a shown cards picture the last of
    /// \a eligible payments: a payment keeps its tilt while the selection grows.
    static double angleOfCard(int index, int shown, int eligible);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void clearModels(const QList<PaymentViewModel *> &kept);

    QList<QPointer<PaymentViewModel>> m_paymentViewModels;
    /// Eligible payments before the models handed over, left unloaded by `setPayments`.
    int m_unloadedBefore = 0;
    QList<QPointer<ReadonlyPaymentDetailsViewController>> m_details;
    PaymentListDetailsView *m_view = nullptr;
    QMetaObject::Connection m_screenObservation;
};

} // namespace tarnwick
