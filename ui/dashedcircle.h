#pragma once

#include <QColor>
#include <QWidget>

namespace tarnwick {

/// A dashed circle (an ellipse in a view that is not square) inside the view, kept its line
/// width away from every edge: green, two points thick, five points drawn and ten left out.
class DashedCircle : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth)

public:
    explicit DashedCircle(QWidget *parent = nullptr);

    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &color);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);

    /// The rectangle the circle is drawn in.
    QRectF circleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_lineColor = Qt::green;
    qreal m_lineWidth = 2.0;
};

} // namespace tarnwick
