#pragma once

#include <rules/textformatter.h>

#include <QValidator>

#include <memory>

class QLineEdit;

namespace tarnwick {

/// Puts a TextFormatter on a line edit: a refused edit is Invalid (the field keeps its text), a
/// replacement becomes the field's text, and a text that is no value yet is Intermediate.
class FormatterValidator final : public QValidator {
    Q_OBJECT
public:
    FormatterValidator(std::unique_ptr<TextFormatter> formatter, QObject *parent = nullptr);

    const TextFormatter &formatter() const { return *m_formatter; }
    State validate(QString &input, int &position) const override;

    /// Installs a validator with \a formatter on \a field; when editing ends the field shows the
    /// text of its value (trimmed, cut, in its case).
    static FormatterValidator *attach(QLineEdit *field, std::unique_ptr<TextFormatter> formatter);
    /// Shows \a value in \a field through its formatter.
    void setValue(QLineEdit *field, const QVariant &value) const;

private:
    std::unique_ptr<TextFormatter> m_formatter;
};

} // namespace tarnwick
