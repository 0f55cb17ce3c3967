#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace tarnwick {

/// A view that fills itself with its background colour, when it has one.
class ColoredView : public QWidget {
    Q_OBJECT
public:
    explicit ColoredView(QWidget *parent = nullptr);

    const std::optional<QColor> &backgroundColor() const { return m_backgroundColor; }
    /// Stores the colour; the caller asks for a redraw when it wants one.
    void setBackgroundColor(const std::optional<QColor> &color) { m_backgroundColor = color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_backgroundColor;
};

} // namespace tarnwick
