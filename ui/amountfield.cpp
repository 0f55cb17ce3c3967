#include "amountfield.h"

#include <rules/amountformatter.h>

#include <utility>

namespace tarnwick {

AmountField::AmountField(QWidget *parent)
    : ErrorTextField(parent)
{
    connect(this, &QLineEdit::textEdited, this, &AmountField::judgeTypedText);
}

void AmountField::mousePressEvent(QMouseEvent *event)
{
    ErrorTextField::mousePressEvent(event);
    selectAll();
}

void AmountField::judgeTypedText()
{
    if (AmountFormatter::hasForeignCharacter(text())) {
        setHint(Hint{Hint::State::error, AmountFormatter::refusal(text())});
        m_showsRefusal = true;
        return;
    }
    // Only the field's own hint goes: one that came from elsewhere (a failed check) stays.
    if (std::exchange(m_showsRefusal, false))
        setHint(std::nullopt);
}

} // namespace tarnwick
