#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QLabel;

namespace tarnwick {

class CrossView;

/// A bold caption centred in the view between two crosses, each five points from it; the crosses
/// are hidden while the caption is blank.
class LabelWithCrosses : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString stringValue READ title WRITE setTitle)
    Q_PROPERTY(qreal crossHeight READ crossHeight WRITE setCrossHeight)
    Q_PROPERTY(qreal crossLineWidth READ crossLineWidth WRITE setCrossLineWidth)
    Q_PROPERTY(QFont labelFont READ labelFont WRITE setLabelFont)

public:
    explicit LabelWithCrosses(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    /// Colours the caption and both crosses.
    void setColor(const QColor &color);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    qreal crossHeight() const { return m_crossHeight; }
    void setCrossHeight(qreal height);
    qreal crossLineWidth() const { return m_crossLineWidth; }
    void setCrossLineWidth(qreal width);
    /// The caption's font (the view's own font is left to the view).
    QFont labelFont() const;
    void setLabelFont(const QFont &font);

    QLabel *label() const { return m_label; }
    CrossView *firstCross() const { return m_firstCross; }
    CrossView *secondCross() const { return m_secondCross; }

private:
    QColor m_color = Qt::black;
    QString m_title;
    qreal m_crossHeight = 15.0;
    qreal m_crossLineWidth = 2.0;
    QLabel *m_label = nullptr;
    CrossView *m_firstCross = nullptr;
    CrossView *m_secondCross = nullptr;
};

} // namespace tarnwick
