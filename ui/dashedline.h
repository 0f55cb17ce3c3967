#pragma once

#include <QColor>
#include <QPen>
#include <QWidget>

namespace tarnwick {

/// A pen of \a width that draws \a on points and leaves \a off points out, with round ends.
QPen dashedPen(const QColor &color, qreal width, qreal on, qreal off);

/// A horizontal dashed line across the view, resting on its bottom edge: green, two points
/// thick, dashes of two points two points apart.
class DashedLine : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth)

public:
    explicit DashedLine(QWidget *parent = nullptr);

    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &color);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);

    /// Where the line's middle runs, from the top of the view.
    qreal lineY() const { return height() - m_lineWidth / 2; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_lineColor = Qt::green;
    qreal m_lineWidth = 2.0;
};

} // namespace tarnwick
