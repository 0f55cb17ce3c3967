/*
 * Lets a coloured view show hints, with its own background as the field colour and pointer entry
 * and exit passed on after the base class.
 */
#include "errorview.h"

#include "viewerrordisplayer.h"

namespace tarnwick {

ErrorView::ErrorView(QWidget *parent)
    : ColoredView(parent)
    , ErrorDisplayable(this, this)
{
    errorDisplayer().addTrackingArea();
}

std::optional<QColor> ErrorView::fieldBackgroundColor() const
{
    return backgroundColor();
}

void ErrorView::setFieldBackgroundColor(const std::optional<QColor> &color)
{
    // No colour is handed on too, whereas ErrorTokenField ignores it.
    setBackgroundColor(color);
    update();
}

void ErrorView::enterEvent(QEnterEvent *event)
{
    ColoredView::enterEvent(event);
    controlEntered();
}

void ErrorView::leaveEvent(QEvent *event)
{
    ColoredView::leaveEvent(event);
    controlExited();
}

} // namespace tarnwick
