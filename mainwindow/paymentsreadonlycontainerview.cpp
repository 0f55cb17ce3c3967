#include "paymentsreadonlycontainerview.h"

#include "paymentsnapshotview.h"

namespace tarnwick {

PaymentsReadonlyContainerView::PaymentsReadonlyContainerView(QWidget *parent)
    : QWidget(parent)
{
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
}

void PaymentsReadonlyContainerView::setViews(const QList<PaymentSnapshotView *> &views)
{
    for (PaymentSnapshotView *old : std::as_const(m_views))
        if (!views.contains(old))
            delete old;
    m_views = views;
    // Each card fills the container and paints itself centred in it, so the cards lie centred
    // on each other whatever the container's size; raising them in order puts the later on top.
    for (PaymentSnapshotView *view : views) {
        view->setParent(this);
        view->setGeometry(rect());
        view->raise();
        view->show();
    }
    updateGeometry();
}

QSize PaymentsReadonlyContainerView::sizeHint() const
{
    QSize size;
    for (const PaymentSnapshotView *view : m_views)
        size = size.expandedTo(view->sizeHint());
    return size;
}

QSize PaymentsReadonlyContainerView::minimumSizeHint() const
{
    QSize size;
    for (const PaymentSnapshotView *view : m_views)
        size = size.expandedTo(view->minimumSizeHint());
    return size;
}

void PaymentsReadonlyContainerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (PaymentSnapshotView *view : std::as_const(m_views))
        view->setGeometry(rect());
}

} // namespace tarnwick
