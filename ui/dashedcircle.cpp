#include "dashedcircle.h"

namespace tarnwick {

DashedCircle::DashedCircle(QWidget *parent)
    : DashedShape(5, 10, parent)
{}

QRectF DashedCircle::circleRect() const
{
    return QRectF(rect()).adjusted(lineWidth(), lineWidth(), -lineWidth(), -lineWidth());
}

QPainterPath DashedCircle::shapePath() const
{
    QPainterPath path;
    if (const QRectF circle = circleRect(); !circle.isEmpty())
        path.addEllipse(circle);
    return path;
}

} // namespace tarnwick
