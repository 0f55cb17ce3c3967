#pragma once

#include "backgroundcolorsettable.h"
#include "coloredpopupbuttoncell.h"
#include "errordisplayable.h"

#include <QComboBox>

namespace tarnwick {

/// A pop-up button that shows a validation hint by tinting its face; the menu is filled in code.
class ErrorPopUpButton : public QComboBox, public ErrorDisplayable, public BackgroundColorSettable {
    Q_OBJECT
public:
    explicit ErrorPopUpButton(QWidget *parent = nullptr);

    ColoredPopupButtonCell &cell() { return m_cell; }
    std::optional<QColor> fieldBackgroundColor() const override;
    void setFieldBackgroundColor(const std::optional<QColor> &color) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    ColoredPopupButtonCell m_cell;
};

} // namespace tarnwick
