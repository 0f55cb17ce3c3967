#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

namespace tarnwick {

/// A view that strokes one shape with a dashed, round-ended line: green and two points thick
/// unless told otherwise. Subclasses give the shape for the view's current size.
class DashedShape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth)

public:
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &color);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);

protected:
    /// Dashes of \a on points drawn and \a off points left out.
    DashedShape(qreal on, qreal off, QWidget *parent);

    virtual QPainterPath shapePath() const = 0;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_lineColor = Qt::green;
    qreal m_lineWidth = 2.0;
    qreal m_on;
    qreal m_off;
};

} // namespace tarnwick
