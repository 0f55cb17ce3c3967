#pragma once

#include "errortextfield.h"

namespace tarnwick {

/// An amount field: a click selects the whole amount, so that typing replaces it. Every key
/// typed stays in the field, so that it never shows another amount than the one typed (a
/// dropped "-" or "e" would turn "-5" into 5 and "1e5" into 15); a character that has no place
/// in an amount is named in the field's error hint at once, and the text is refused as no
/// amount when editing ends.
class AmountField final : public ErrorTextField {
    Q_OBJECT
public:
    explicit AmountField(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void judgeTypedText();

    bool m_showsRefusal = false;
};

} // namespace tarnwick
