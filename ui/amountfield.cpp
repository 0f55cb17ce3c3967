#include "amountfield.h"

#include <resources/localizedformat.h>

#include <resources/localizedstrings.h>

#include <QKeyEvent>

#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

AmountField::AmountField(QWidget *parent)
    : ErrorTextField(parent)
{
    connect(this, &QLineEdit::inputRejected, this, &AmountField::showRefusal);
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (std::exchange(m_showsRefusal, false))
            setHint(std::nullopt);
    });
}

void AmountField::mousePressEvent(QMouseEvent *event)
{
    ErrorTextField::mousePressEvent(event);
    selectAll();
}

void AmountField::keyPressEvent(QKeyEvent *event)
{
    m_typed = event->text();
    m_typedAt = cursorPosition();
    ErrorTextField::keyPressEvent(event);
    m_typed.clear();
}

void AmountField::showRefusal()
{
    const QString expected =
        LocalizedStrings::lookup(u"iban.formatting.invalid_character.digits"_s);
    const QString message = m_typed.isEmpty()
                                ? expected
                                : LocalizedStrings::format(u"iban.formatting.invalid_character"_s,
                                                           {FormatArgument{m_typed},
                                                            FormatArgument{qint64(m_typedAt) + 1},
                                                            FormatArgument{expected}});
    setHint(Hint{Hint::State::error, message});
    m_showsRefusal = true;
}

} // namespace tarnwick
