#pragma once

#include "backgroundcolorsettable.h"
#include "errordisplayable.h"

#include <QLineEdit>

namespace tarnwick {

/// A text field that shows a validation hint; its field colour is the palette's base colour.
class ErrorTextField : public QLineEdit, public ErrorDisplayable, public BackgroundColorSettable {
    Q_OBJECT
public:
    explicit ErrorTextField(QWidget *parent = nullptr);

    std::optional<QColor> fieldBackgroundColor() const override;
    void setFieldBackgroundColor(const std::optional<QColor> &color) override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

} // namespace tarnwick
