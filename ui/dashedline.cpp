#include "dashedline.h"

namespace tarnwick {

DashedLine::DashedLine(QWidget *parent)
    : DashedShape(2, 2, parent)
{}

QPainterPath DashedLine::shapePath() const
{
    QPainterPath path;
    path.moveTo(0, lineY());
    path.lineTo(width(), lineY());
    return path;
}

} // namespace tarnwick
