#pragma once

#include "backgroundcolorsettable.h"
#include "errordisplayable.h"

#include <QDateEdit>

namespace tarnwick {

/// A date field that shows a validation hint. In a light palette it keeps its own background and
/// paints the tint at 40 % over its face; in a dark one the tint becomes its background. A palette
/// change applies the tint again the other way.
class ErrorDatePicker final : public QDateEdit,
                              public ErrorDisplayable,
                              public BackgroundColorSettable {
    Q_OBJECT
public:
    explicit ErrorDatePicker(QWidget *parent = nullptr);

    std::optional<QColor> fieldBackgroundColor() const override { return m_fieldBackgroundColor; }
    void setFieldBackgroundColor(const std::optional<QColor> &color) override;

    /// Light unless the palette's window colour is dark.
    bool isLightAppearance() const;
    /// The picker's background when it was set up.
    const std::optional<QColor> &initialBackgroundColor() const { return m_initialBackgroundColor; }
    /// What is painted over the face: the tint at 40 % in a light palette, else nothing.
    std::optional<QColor> overlayColor() const;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setUp();
    void applyFieldBackgroundColor(const std::optional<QColor> &color);

    std::optional<QColor> m_fieldBackgroundColor;
    std::optional<QColor> m_initialBackgroundColor;
    QWidget *m_overlay = nullptr;
    bool m_applying = false;
};

} // namespace tarnwick
