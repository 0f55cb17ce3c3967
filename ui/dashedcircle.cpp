#include "dashedcircle.h"

#include "dashedline.h"

#include <QPainter>

namespace tarnwick {

DashedCircle::DashedCircle(QWidget *parent)
    : QWidget(parent)
{}

void DashedCircle::setLineColor(const QColor &color)
{
    m_lineColor = color;
    update();
}

void DashedCircle::setLineWidth(qreal width)
{
    m_lineWidth = width;
    update();
}

QRectF DashedCircle::circleRect() const
{
    return QRectF(rect()).adjusted(m_lineWidth, m_lineWidth, -m_lineWidth, -m_lineWidth);
}

void DashedCircle::paintEvent(QPaintEvent *)
{
    const QRectF circle = circleRect();
    if (m_lineWidth <= 0 || circle.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(dashedPen(m_lineColor, m_lineWidth, 5, 10));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
}

} // namespace tarnwick
