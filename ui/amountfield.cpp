#include "amountfield.h"

namespace tarnwick {

AmountField::AmountField(QWidget *parent)
    : ErrorTextField(parent)
{}

void AmountField::mousePressEvent(QMouseEvent *event)
{
    ErrorTextField::mousePressEvent(event);
    selectAll();
}

} // namespace tarnwick
