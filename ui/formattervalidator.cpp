#include "formattervalidator.h"

#include <QLineEdit>

#include <utility>

namespace tarnwick {

FormatterValidator::FormatterValidator(std::unique_ptr<TextFormatter> formatter, QObject *parent)
    : QValidator(parent)
    , m_formatter(std::move(formatter))
{}

QValidator::State FormatterValidator::validate(QString &input, int &position) const
{
    const TextFormatter::PartialCheck check = m_formatter->isPartialStringValid(input);
    if (!check.isValid) {
        if (!check.replacement)
            return Invalid;
        // A case mapping may change the length ("ß" becomes "SS"): keep the cursor behind it.
        const qsizetype growth = check.replacement->size() - input.size();
        input = *check.replacement;
        position = static_cast<int>(qBound<qsizetype>(0, position + growth, input.size()));
    }
    return m_formatter->objectValue(input) ? Acceptable : Intermediate;
}

FormatterValidator *FormatterValidator::attach(QLineEdit *field,
                                               std::unique_ptr<TextFormatter> formatter)
{
    auto *validator = new FormatterValidator(std::move(formatter), field);
    field->setValidator(validator);
    connect(field, &QLineEdit::editingFinished, validator, [validator, field] {
        if (const auto value = validator->formatter().objectValue(field->text()))
            validator->setValue(field, *value);
    });
    return validator;
}

void FormatterValidator::setValue(QLineEdit *field, const QVariant &value) const
{
    field->setText(m_formatter->stringForObjectValue(value).value_or(QString()));
}

} // namespace tarnwick
