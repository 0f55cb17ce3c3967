#include "highlitedbutton.h"

#include <QEnterEvent>

namespace tarnwick {

HighlitedButton::HighlitedButton(QWidget *parent)
    : HighlitedButton(QString(), parent)
{}

HighlitedButton::HighlitedButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
    setFlat(true);
}

void HighlitedButton::enterEvent(QEnterEvent *event)
{
    setBackgroundStyle(BackgroundStyle::raised);
    QPushButton::enterEvent(event);
}

void HighlitedButton::leaveEvent(QEvent *event)
{
    setBackgroundStyle(BackgroundStyle::normal);
    QPushButton::leaveEvent(event);
}

void HighlitedButton::setBackgroundStyle(BackgroundStyle style)
{
    m_backgroundStyle = style;
    // A flat button draws no bezel until it is pressed.
    setFlat(style == BackgroundStyle::normal);
}

} // namespace tarnwick
