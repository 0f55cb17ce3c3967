#include "crossview.h"

#include <QPainter>
#include <QPolygonF>

namespace tarnwick {

CrossView::CrossView(QWidget *parent)
    : QWidget(parent)
{}

void CrossView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void CrossView::setLineWidth(qreal width)
{
    m_lineWidth = width;
    update();
}

QPolygonF CrossView::outline(const QSizeF &size, qreal lineWidth)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal a = 0.3 * w;
    const qreal b = 0.3 * h;
    const qreal inset = lineWidth * 0.5;
    const qreal left = (w - a) / 2;
    const qreal right = (w + a) / 2;
    const qreal top = (h - b) / 2;
    const qreal bottom = (h + b) / 2;
    // The shape is symmetric, so it reads the same with y growing downwards.
    return QPolygonF({{left, inset},
                      {left, top},
                      {inset, top},
                      {inset, bottom},
                      {left, bottom},
                      {left, h - inset},
                      {right, h - inset},
                      {right, bottom},
                      {w - inset, bottom},
                      {w - inset, top},
                      {right, top},
                      {right, inset},
                      {left, inset},
                      {left, top}});
}

void CrossView::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0 || m_lineWidth <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, m_lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(outline(size(), m_lineWidth));
}

} // namespace tarnwick
