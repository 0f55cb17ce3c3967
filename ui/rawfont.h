#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace tarnwick {

/// The font a text of the form "weight:size" names, such as "bold:12" or "medium: 13.5": the
/// system font of that size in one of the weights regular, bold, light, medium and thin (spaces
/// and case do not count). Any other text names the system font of size 14.
QFont fontFromRawFont(const QString &text);

/// What a control's font reads as text: always nothing, since the font is only ever written so.
QString rawFont(const QWidget *control);
/// Gives \a control the font \a text names; an empty text leaves the font as it is.
void setRawFont(QWidget *control, const QString &text);

} // namespace tarnwick
