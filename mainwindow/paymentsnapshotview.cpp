#include "paymentsnapshotview.h"

#include <entry/readonlypaymentdetailsviewcontroller.h>

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QRandomGenerator>
#include <QWindow>

#include <algorithm>

namespace tarnwick {

namespace {

qreal pixelRatioFor(const QWidget &widget)
{
    if (const QWindow *handle = widget.window()->windowHandle())
        return handle->devicePixelRatio();
    return qGuiApp->devicePixelRatio();
}

// A view that has never been shown has neither style nor layout applied; it is shown once
// where no one sees it, so that it is laid out exactly as in a window, and hidden again.
void layOut(QWidget &view, const QSize &size)
{
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.show();
    if (QLayout *layout = view.layout())
        layout->activate();
    view.resize(size);
}

} // namespace

PaymentSnapshotView::PaymentSnapshotView(QWidget *parent)
    : QWidget(parent)
    , m_angle((int(QRandomGenerator::global()->bounded(60)) - 30) / 10.0)
{
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(Qt::black);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(5);
    setGraphicsEffect(shadow);
    // The picture is no drop target.
    setAcceptDrops(false);
}

ReadonlyPaymentDetailsViewController *PaymentSnapshotView::controller() const
{
    return m_controller;
}

void PaymentSnapshotView::setController(ReadonlyPaymentDetailsViewController *controller)
{
    m_controller = controller;
    m_snapshot = QImage();
    if (controller) {
        const QSize fitting = controller->sizeHint().expandedTo(controller->minimumSizeHint());
        layOut(*controller, fitting);
        const qreal ratio = pixelRatioFor(*this);
        QImage image(fitting * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        controller->render(&image, QPoint(), QRegion(QRect(QPoint(), fitting)),
                           QWidget::DrawChildren);
        controller->hide();
        m_snapshot = image;
    }
    update();
}

void PaymentSnapshotView::setAngle(double angle)
{
    m_angle = angle;
    update();
}

double PaymentSnapshotView::scale() const
{
    const QSize whole = sizeHint();
    return std::min({1.0, double(width()) / whole.width(), double(height()) / whole.height()});
}

QSize PaymentSnapshotView::sizeHint() const
{
    return cardSize + QSize(2 * margin, 2 * margin);
}

QSize PaymentSnapshotView::minimumSizeHint() const
{
    // The card shrinks with the pane rather than being cut off by it.
    return sizeHint() / 10;
}

void PaymentSnapshotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(QRectF(rect()).center());
    painter.scale(scale(), scale());
    painter.rotate(m_angle);
    const QRectF card(QPointF(-cardSize.width() / 2.0, -cardSize.height() / 2.0), cardSize);
    painter.fillRect(card, Qt::white);
    if (m_snapshot.isNull())
        return;
    // A view larger than the paper is shrunk onto it rather than cut off.
    QSizeF picture = m_snapshot.deviceIndependentSize();
    if (picture.width() > card.width() || picture.height() > card.height())
        picture.scale(card.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), picture);
    target.moveCenter(card.center());
    painter.drawImage(target, m_snapshot);
}

} // namespace tarnwick
