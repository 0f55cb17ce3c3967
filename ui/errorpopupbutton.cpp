/*
 * A combo box that paints itself in layers so that a tint can lie between its face and its title.
 * The colour lives in the cell: setting it asks for a repaint, and `paintEvent()` has the cell
 * draw it. Enter and leave events reach the displayer after the combo box has handled them.
 */
#include "errorpopupbutton.h"

#include "viewerrordisplayer.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace tarnwick {

ErrorPopUpButton::ErrorPopUpButton(QWidget *parent)
    : QComboBox(parent)
    , ErrorDisplayable(this, this)
{
    errorDisplayer().addTrackingArea();
}

std::optional<QColor> ErrorPopUpButton::fieldBackgroundColor() const
{
    return m_cell.backgroundColor();
}

void ErrorPopUpButton::setFieldBackgroundColor(const std::optional<QColor> &color)
{
    m_cell.setBackgroundColor(color);
    update();
}

void ErrorPopUpButton::paintEvent(QPaintEvent *)
{
    // The bezel first, then the tint over it, then the title over the tint.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    // Fills in the present state, such as text, focus and enabled, which both style calls below
    // draw from.
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    m_cell.drawTint(painter, QRectF(rect()));
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ErrorPopUpButton::enterEvent(QEnterEvent *event)
{
    QComboBox::enterEvent(event);
    controlEntered();
}

void ErrorPopUpButton::leaveEvent(QEvent *event)
{
    QComboBox::leaveEvent(event);
    controlExited();
}

} // namespace tarnwick
