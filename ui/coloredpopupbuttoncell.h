#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;

namespace tarnwick {

/// Draws the tint of a pop-up button: over the bezel, with rounded left corners, stopping short
/// of the arrows so that they stay untinted.
class ColoredPopupButtonCell {
public:
    const std::optional<QColor> &backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const std::optional<QColor> &color) { m_backgroundColor = color; }

    /// The tinted area inside the button's \a frame: 4 in from the left, 3 from the top, 20 from
    /// the right and 5 from the bottom; the left corners curved with radius 6.
    static QPainterPath bezelPath(const QRectF &frame);
    /// Fills the tinted area when the cell has a background colour.
    void drawTint(QPainter &painter, const QRectF &frame) const;

private:
    std::optional<QColor> m_backgroundColor;
};

} // namespace tarnwick
