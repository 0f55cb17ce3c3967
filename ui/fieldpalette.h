#pragma once

#include <QColor>

class QWidget;

namespace tarnwick {

/// The colour a control fills its field with (the palette's base colour).
QColor fieldBase(const QWidget &widget);
/// Sets the field colour in every colour group, through the palette so that styles honour it.
void setFieldBase(QWidget &widget, const QColor &color);

} // namespace tarnwick
