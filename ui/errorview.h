#pragma once

#include "backgroundcolorsettable.h"
#include "coloredview.h"
#include "errordisplayable.h"

namespace tarnwick {

/// A coloured view that shows a validation hint for the controls it holds.
class ErrorView final : public ColoredView,
                        public ErrorDisplayable,
                        public BackgroundColorSettable {
    Q_OBJECT
public:
    explicit ErrorView(QWidget *parent = nullptr);

    std::optional<QColor> fieldBackgroundColor() const override;
    void setFieldBackgroundColor(const std::optional<QColor> &color) override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

} // namespace tarnwick
