/*
 * Reads and sets a widget's base colour, changing a copy of its palette so that other roles keep
 * theirs.
 */
#include "fieldpalette.h"

#include <QPalette>
#include <QWidget>

namespace tarnwick {

QColor fieldBase(const QWidget &widget)
{
    return widget.palette().color(QPalette::Base);
}

void setFieldBase(QWidget &widget, const QColor &color)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, color);
    widget.setPalette(palette);
}

} // namespace tarnwick
