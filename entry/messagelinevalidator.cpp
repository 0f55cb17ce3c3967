#include "messagelinevalidator.h"

#include <QLineEdit>

namespace tarnwick {

MessageLineValidator::MessageLineValidator(QLineEdit *field, int maxLength)
    : QValidator(field)
    , m_maxLength(maxLength)
    , m_accepted(field->text())
{
    connect(field, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_accepted = text; });
}

QValidator::State MessageLineValidator::validate(QString &input, int &) const
{
    // Its own text must stay acceptable too: the field asks again when editing ends.
    if (fits(input) || input.size() <= m_accepted.size())
        return Acceptable;
    return Invalid;
}

MessageLineValidator *MessageLineValidator::attach(QLineEdit *field, int maxLength)
{
    const QValidator *previous = field->validator();
    auto *validator = new MessageLineValidator(field, maxLength);
    field->setValidator(validator);
    delete previous;
    return validator;
}

bool MessageLineValidator::fits(const QString &text) const
{
    if (m_maxLength < 1)
        return true;
    // The last field may hold several lines; the bank counts each by itself.
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (line.size() > m_maxLength)
            return false;
    }
    return true;
}

} // namespace tarnwick
