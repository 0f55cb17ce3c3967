#include "dashedline.h"

#include <QPainter>

namespace tarnwick {

QPen dashedPen(const QColor &color, qreal width, qreal on, qreal off)
{
    QPen pen(color, width, Qt::CustomDashLine, Qt::RoundCap);
    // Qt measures dashes in pen widths.
    pen.setDashPattern({on / width, off / width});
    return pen;
}

DashedLine::DashedLine(QWidget *parent)
    : QWidget(parent)
{}

void DashedLine::setLineColor(const QColor &color)
{
    m_lineColor = color;
    update();
}

void DashedLine::setLineWidth(qreal width)
{
    m_lineWidth = width;
    update();
}

void DashedLine::paintEvent(QPaintEvent *)
{
    if (m_lineWidth <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(dashedPen(m_lineColor, m_lineWidth, 2, 2));
    painter.drawLine(QPointF(0, lineY()), QPointF(width(), lineY()));
}

} // namespace tarnwick
