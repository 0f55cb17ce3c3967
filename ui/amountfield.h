#pragma once

#include "errortextfield.h"

namespace tarnwick {

/// An amount field: a click selects the whole amount, so that typing replaces it.
class AmountField final : public ErrorTextField {
    Q_OBJECT
public:
    explicit AmountField(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace tarnwick
