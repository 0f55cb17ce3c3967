#include "dashedshape.h"

#include <QPainter>
#include <QPen>

namespace tarnwick {

DashedShape::DashedShape(qreal on, qreal off, QWidget *parent)
    : QWidget(parent)
    , m_on(on)
    , m_off(off)
{}

void DashedShape::setLineColor(const QColor &color)
{
    m_lineColor = color;
    update();
}

void DashedShape::setLineWidth(qreal width)
{
    m_lineWidth = width;
    update();
}

void DashedShape::paintEvent(QPaintEvent *)
{
    if (m_lineWidth <= 0)
        return;
    const QPainterPath path = shapePath();
    if (path.isEmpty())
        return;
    QPen pen(m_lineColor, m_lineWidth, Qt::CustomDashLine, Qt::RoundCap);
    // Qt measures dashes in pen widths.
    pen.setDashPattern({m_on / m_lineWidth, m_off / m_lineWidth});
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace tarnwick
