#pragma once

#include "backgroundcolorsettable.h"
#include "errordisplayable.h"

#include <QTextEdit>

namespace tarnwick {

/// A single-line text control that shows a validation hint; the token field builds on it.
class ErrorTokenField : public QTextEdit, public ErrorDisplayable, public BackgroundColorSettable {
    Q_OBJECT
public:
    explicit ErrorTokenField(QWidget *parent = nullptr);

    std::optional<QColor> fieldBackgroundColor() const override;
    void setFieldBackgroundColor(const std::optional<QColor> &color) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
};

} // namespace tarnwick
