#include "paymentlistdetailsviewcontroller.h"

#include "paymentlistdetailsview.h"
#include "paymentsnapshotview.h"
#include "paymentsreadonlycontainerview.h"

#include <rules/paymentviewmodel.h>
#include <entry/readonlypaymentdetailsviewcontroller.h>
#include <model/basepayment.h>
#include <ui/storyboardscene.h>

#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>

namespace tarnwick {

namespace {

// The tilts of consecutive cards, in degrees.
constexpr std::array<double, 3> tiltCycle = {0, 2, -2};

bool hasCard(PaymentViewType type)
{
    return type != PaymentViewType::internationalCash;
}

} // namespace

PaymentListDetailsViewController::PaymentListDetailsViewController(QWidget *parent)
    : QWidget(parent)
    , m_view(new PaymentListDetailsView)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    reloadDetails();
}

PaymentListDetailsViewController::~PaymentListDetailsViewController() = default;

QList<PaymentViewModel *> PaymentListDetailsViewController::paymentViewModels() const
{
    QList<PaymentViewModel *> models;
    for (const QPointer<PaymentViewModel> &model : m_paymentViewModels)
        if (model)
            models.append(model);
    return models;
}

void PaymentListDetailsViewController::setPaymentViewModels(const QList<PaymentViewModel *> &models)
{
    clearModels(models);
    for (PaymentViewModel *model : models) {
        model->setParent(this);
        m_paymentViewModels.append(model);
    }
}

void PaymentListDetailsViewController::setPayments(const QList<Payment *> &payments)
{
    QList<Payment *> eligible;
    for (Payment *payment : payments)
        if (payment->context() &&
            payment->rawViewType() != rawValue(PaymentViewType::internationalCash))
            eligible.append(payment);
    const qsizetype first = std::max<qsizetype>(0, eligible.size() - maximumShown);
    QList<PaymentViewModel *> models;
    for (qsizetype i = first; i < eligible.size(); ++i)
        models.append(new PaymentViewModel(PaymentViewModel::Value::forPayment(eligible.at(i)),
                                           *eligible.at(i)->context()));
    setPaymentViewModels(models);
    m_unloadedBefore = int(first);
    reloadDetails();
}

void PaymentListDetailsViewController::clearModels(const QList<PaymentViewModel *> &kept)
{
    for (const QPointer<PaymentViewModel> &model : std::as_const(m_paymentViewModels))
        if (model && model->parent() == this && !kept.contains(model.data()))
            model->deleteLater();
    m_paymentViewModels.clear();
    m_unloadedBefore = 0;
}

QList<ReadonlyPaymentDetailsViewController *> PaymentListDetailsViewController::details() const
{
    QList<ReadonlyPaymentDetailsViewController *> shown;
    for (const QPointer<ReadonlyPaymentDetailsViewController> &controller : m_details)
        if (controller)
            shown.append(controller);
    return shown;
}

double PaymentListDetailsViewController::angleOfCard(int index, int shown, int eligible)
{
    if (shown == 1)
        return 0;
    return tiltCycle[std::size_t(index + std::max(eligible - maximumShown, 0)) % tiltCycle.size()];
}

void PaymentListDetailsViewController::reloadDetails()
{
    QList<PaymentViewModel *> eligible;
    for (PaymentViewModel *model : paymentViewModels())
        if (hasCard(model->type()))
            eligible.append(model);
    const int count = m_unloadedBefore + int(eligible.size());
    const QList<PaymentViewModel *> kept =
        eligible.mid(std::max<qsizetype>(0, eligible.size() - maximumShown));

    for (const QPointer<ReadonlyPaymentDetailsViewController> &old : std::as_const(m_details))
        if (old)
            old->deleteLater();
    m_details.clear();
    auto *container = new PaymentsReadonlyContainerView;
    QList<PaymentSnapshotView *> cards;
    for (PaymentViewModel *model : kept) {
        std::unique_ptr<ReadonlyPaymentDetailsViewController> made =
            StoryboardScene::instantiateController(StoryboardScene::Payments::readonlyDetails());
        // A window of its own that is never put on screen: it is laid out as in a window and
        // pictured, and goes with the pane.
        made->setParent(this, Qt::Window);
        made->setPaymentViewModel(model);
        auto *card = new PaymentSnapshotView;
        card->setController(made.get());
        card->setAngle(angleOfCard(int(cards.size()), int(kept.size()), count));
        cards.append(card);
        m_details.append(made.release());
    }
    container->setViews(cards);
    m_view->setContent(container);
    m_view->setContentAvailable(!cards.isEmpty());
}

void PaymentListDetailsViewController::didChangeScreen(QWindow *window)
{
    if (window == this->window()->windowHandle())
        reloadDetails();
}

bool PaymentListDetailsViewController::isContentAvailable() const
{
    return m_view->isContentAvailable();
}

void PaymentListDetailsViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QObject::disconnect(m_screenObservation);
    if (QWindow *handle = window()->windowHandle())
        m_screenObservation = connect(handle, &QWindow::screenChanged, this,
                                      [this, handle] { didChangeScreen(handle); });
}

void PaymentListDetailsViewController::hideEvent(QHideEvent *event)
{
    QObject::disconnect(m_screenObservation);
    QWidget::hideEvent(event);
}

} // namespace tarnwick
