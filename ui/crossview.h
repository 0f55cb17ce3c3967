#pragma once

#include <QColor>
#include <QWidget>

namespace tarnwick {

/// The outline of a plus sign filling the view: its upright arm is 0.3 of the view's width
/// wide, its crossbar 0.3 of its height high, and the stroke stays inside the view.
class CrossView : public QWidget {
    Q_OBJECT

public:
    explicit CrossView(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);

    /// The outline in a view of \a size, stroked with \a lineWidth.
    static QPolygonF outline(const QSizeF &size, qreal lineWidth);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::black;
    qreal m_lineWidth = 1.0;
};

} // namespace tarnwick
