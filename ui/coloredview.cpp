#include "coloredview.h"

#include <QPaintEvent>
#include <QPainter>

namespace tarnwick {

ColoredView::ColoredView(QWidget *parent)
    : QWidget(parent)
{}

void ColoredView::paintEvent(QPaintEvent *event)
{
    if (m_backgroundColor) {
        QPainter painter(this);
        painter.fillRect(event->rect(), *m_backgroundColor);
    }
    QWidget::paintEvent(event);
}

} // namespace tarnwick
