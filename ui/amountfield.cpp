#include "amountfield.h"

#include <rules/amountformatter.h>

#include <QClipboard>
#include <QGuiApplication>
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
    // What the key would put in, so that a refusal can name it; a paste puts in the clipboard.
    m_typed =
        event->matches(QKeySequence::Paste) ? QGuiApplication::clipboard()->text() : event->text();
    ErrorTextField::keyPressEvent(event);
    m_typed.clear();
}

void AmountField::showRefusal()
{
    setHint(Hint{Hint::State::error, AmountFormatter::refusal(m_typed)});
    m_showsRefusal = true;
}

} // namespace tarnwick
