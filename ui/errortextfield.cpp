/*
 * A line edit whose tint is simply the base colour of its palette, so no copy of the colour is
 * kept here.
 */
#include "errortextfield.h"

#include "fieldpalette.h"
#include "viewerrordisplayer.h"

namespace tarnwick {

ErrorTextField::ErrorTextField(QWidget *parent)
    : QLineEdit(parent)
    , ErrorDisplayable(this, this)
{
    errorDisplayer().addTrackingArea();
}

std::optional<QColor> ErrorTextField::fieldBackgroundColor() const
{
    return fieldBase(*this);
}

void ErrorTextField::setFieldBackgroundColor(const std::optional<QColor> &color)
{
    // No colour changes nothing: a tint goes away only when the colour to return to is passed in.
    if (color)
        setFieldBase(*this, *color);
}

void ErrorTextField::enterEvent(QEnterEvent *event)
{
    QLineEdit::enterEvent(event);
    controlEntered();
}

void ErrorTextField::leaveEvent(QEvent *event)
{
    QLineEdit::leaveEvent(event);
    controlExited();
}

} // namespace tarnwick
