#include "ibantextfieldadapter.h"

#include <rules/editingformatter.h>
#include <ui/errortextfield.h>

#include <QValidator>

namespace tarnwick {

namespace {

/// Shapes what the user types with the formatter, but never holds a text back as unfinished: a
/// line edit whose validator answers Intermediate does not report the end of editing, and the
/// delegate must hear of it to check the number.
class ShapingValidator final : public QValidator {
public:
    ShapingValidator(const TextFormatter *formatter, QLineEdit *field)
        : QValidator(field)
        , m_formatter(formatter)
        , m_field(field)
    {}

    State validate(QString &input, int &position) const override
    {
        const auto *editing = dynamic_cast<const EditingFormatter *>(m_formatter);
        if (!editing) {
            const TextFormatter::PartialCheck check = m_formatter->isPartialStringValid(input);
            if (check.isValid)
                return Acceptable;
            if (!check.replacement)
                return Invalid;
            input = *check.replacement;
            position = static_cast<int>(input.size());
            return Acceptable;
        }
        const EditingFormatter::Selection original{m_field->cursorPosition(),
                                                   m_field->selectedText().size()};
        const EditingFormatter::PartialEdit edit =
            editing->isPartialEditValid(input, {position, 0}, m_field->text(), original);
        if (edit.isValid)
            return Acceptable;
        if (!edit.replacement)
            return Invalid;
        input = *edit.replacement;
        position = static_cast<int>(qBound<qsizetype>(0, edit.selection.location, input.size()));
        return Acceptable;
    }

private:
    const TextFormatter *m_formatter;
    QLineEdit *m_field;
};

} // namespace

IBANTextFieldAdapter::IBANTextFieldAdapter(ErrorTextField *field,
                                           DebitAccountIBANDelegate *delegate)
    : DebitAccountIBANField(field)
    , m_field(field)
    , m_delegate(delegate)
{
    connect(field, &QLineEdit::textEdited, this, [this] {
        // A mark that came while the field was being edited (the step's check) goes with the
        // next key as well: the number it judged is no longer there.
        if (!m_delegate || (m_isEditing && !(m_field && m_field->hint())))
            return;
        m_isEditing = true;
        m_delegate->textDidBeginEditing();
    });
    connect(field, &QLineEdit::editingFinished, this, [this] {
        m_isEditing = false;
        if (m_delegate)
            m_delegate->textDidEndEditing();
    });
    delegate->setField(this);
}

QString IBANTextFieldAdapter::text() const
{
    return m_field ? m_field->text() : QString();
}

void IBANTextFieldAdapter::setText(const QString &text)
{
    if (m_field)
        m_field->setText(text);
}

void IBANTextFieldAdapter::clearHint()
{
    if (m_field)
        m_field->setHint(std::nullopt);
}

void IBANTextFieldAdapter::setFormatter(const TextFormatter *formatter)
{
    if (!m_field)
        return;
    m_field->setValidator(formatter ? new ShapingValidator(formatter, m_field) : nullptr);
}

} // namespace tarnwick
