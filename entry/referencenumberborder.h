#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;

namespace tarnwick {

/// The frame around the reference field of an orange slip: a title in a gap of the top edge and
/// a rule under the title, inset 5 points from the sides and the bottom.
class ReferenceNumberBorder final : public QWidget {
    Q_OBJECT

public:
    explicit ReferenceNumberBorder(QWidget *parent = nullptr);

    /// The frame's colour: the one set, else the palette's colour for frames, so that the frame
    /// reads as lightly as the fields' own.
    QColor color() const;
    /// The colour of the frame and, from then on, of the title.
    void setColor(const QColor &color);
    QString title() const;
    void setTitle(const QString &title);
    QLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_color;
    QLabel *m_label = nullptr;
};

} // namespace tarnwick
