#include "referencenumberborder.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tarnwick {

ReferenceNumberBorder::ReferenceNumberBorder(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    QFont font = m_label->font();
    font.setPointSize(10);
    m_label->setFont(font);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 10);
    layout->addWidget(m_label, 0, Qt::AlignHCenter | Qt::AlignTop);
}

QColor ReferenceNumberBorder::color() const
{
    return m_color.value_or(palette().color(QPalette::Mid));
}

void ReferenceNumberBorder::setColor(const QColor &color)
{
    m_color = color;
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, color);
    m_label->setPalette(palette);
    update();
}

QString ReferenceNumberBorder::title() const
{
    return m_label->text();
}

void ReferenceNumberBorder::setTitle(const QString &title)
{
    m_label->setText(title);
    update();
}

void ReferenceNumberBorder::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const QRectF label = m_label->geometry();
    const qreal w = width();
    const qreal bottom = height() - 5;
    const qreal middle = label.center().y();
    QPainterPath path;
    path.moveTo(label.right() + 5, middle);
    path.lineTo(w - 5, middle);
    path.lineTo(w - 5, bottom);
    path.lineTo(5, bottom);
    path.lineTo(5, middle);
    path.lineTo(label.left() - 5, middle);
    // The rule across the frame, 2 points under the title.
    path.moveTo(5, label.bottom() + 2);
    path.lineTo(w - 5, label.bottom() + 2);
    QPainter painter(this);
    painter.setPen(QPen(color(), 1.0));
    painter.drawPath(path);
}

} // namespace tarnwick
