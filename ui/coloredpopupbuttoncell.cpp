#include "coloredpopupbuttoncell.h"

#include <QPainter>

namespace tarnwick {

QPainterPath ColoredPopupButtonCell::bezelPath(const QRectF &frame)
{
    constexpr qreal radius = 6;
    const QRectF r(frame.x() + 4, frame.y() + 3, frame.width() - 24, frame.height() - 8);
    QPainterPath path;
    path.moveTo(r.right(), r.top());
    path.lineTo(r.left() + radius, r.top());
    path.cubicTo(r.topLeft(), r.topLeft(), QPointF(r.left(), r.top() + radius));
    path.lineTo(r.left(), r.bottom() - radius);
    path.cubicTo(r.bottomLeft(), r.bottomLeft(), QPointF(r.left() + radius, r.bottom()));
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.right(), r.top());
    return path;
}

void ColoredPopupButtonCell::drawTint(QPainter &painter, const QRectF &frame) const
{
    if (!m_backgroundColor)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(bezelPath(frame), *m_backgroundColor);
    painter.restore();
}

} // namespace tarnwick
