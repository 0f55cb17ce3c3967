#pragma once

#include "errortextfield.h"

class QKeyEvent;

namespace tarnwick {

/// An amount field: a click selects the whole amount, so that typing replaces it. A character
/// its format refuses is not taken, and the field says which and why in its error hint until the
/// next accepted edit, rather than dropping it unseen.
class AmountField final : public ErrorTextField {
    Q_OBJECT
public:
    explicit AmountField(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showRefusal();

    QString m_typed;
    bool m_showsRefusal = false;
};

} // namespace tarnwick
