#include "fieldbinding.h"

#include "errordisplayable.h"
#include "formattervalidator.h"

#include <rules/editingformatter.h>

#include <QEvent>
#include <QLineEdit>

#include <utility>

namespace tarnwick {

namespace {

const TextFormatter *formatterOf(const QLineEdit &field)
{
    const auto *validator = qobject_cast<const FormatterValidator *>(field.validator());
    return validator ? &validator->formatter() : nullptr;
}

} // namespace

FieldBinding::FieldBinding(QLineEdit *field, Read read, Write write)
    : QObject(field)
    , m_field(field)
    , m_read(std::move(read))
    , m_write(std::move(write))
{
    // Not `editingFinished`: a validator that finds the text unfinished suppresses it, and the
    // value would never reach the model.
    connect(field, &QLineEdit::returnPressed, this, &FieldBinding::commit);
    // Return and the loss of focus have committed by then; an end of editing announced by the
    // signal alone commits here.
    connect(field, &QLineEdit::editingFinished, this, [this] {
        if (m_edited)
            commit();
    });
    connect(field, &QLineEdit::textEdited, this, [this] { m_edited = true; });
    field->installEventFilter(this);
}

void FieldBinding::refresh()
{
    if (!m_field)
        return;
    const QVariant value = m_read();
    const TextFormatter *formatter = formatterOf(*m_field);
    QString text = value.toString();
    if (formatter)
        text = formatter->stringForObjectValue(value).value_or(QString());
    m_refreshing = true;
    if (m_field->text() != text)
        m_field->setText(text);
    m_refreshing = false;
    m_edited = false;
    clearRefusal();
}

void FieldBinding::commit()
{
    if (!m_field || m_refreshing)
        return;
    const QString text = m_field->text();
    m_edited = false;
    const TextFormatter *formatter = formatterOf(*m_field);
    if (text.trimmed().isEmpty()) {
        m_write(QVariant());
    } else if (!formatter) {
        m_write(text);
    } else if (const std::optional<QVariant> value = formatter->objectValue(text)) {
        m_write(*value);
    } else {
        // A text that is no value leaves the model as it was. Where the formatter can say why,
        // the text stays for the user to mend and the field shows the reason; else the field
        // shows the model's value again.
        QString reason;
        if (const auto *editing = dynamic_cast<const EditingFormatter *>(formatter)) {
            if (const auto read = editing->objectValueOrError(text); !read)
                reason = read.error();
        }
        auto *displayable = dynamic_cast<ErrorDisplayable *>(m_field.data());
        if (reason.isEmpty() || !displayable) {
            refresh();
            return;
        }
        m_edited = true;
        m_refusal = reason;
        displayable->setHint(Hint{Hint::State::error, reason});
        return;
    }
    clearRefusal();
    Q_EMIT committed();
}

void FieldBinding::clearRefusal()
{
    const std::optional<QString> refusal = std::exchange(m_refusal, std::nullopt);
    auto *displayable = dynamic_cast<ErrorDisplayable *>(m_field.data());
    if (!refusal || !displayable)
        return;
    if (const std::optional<Hint> hint = displayable->hint(); hint && hint->text == *refusal)
        displayable->setHint(std::nullopt);
}

void FieldBinding::commitEditing(QObject *root)
{
    if (!root)
        return;
    const auto bindings = root->findChildren<FieldBinding *>();
    for (FieldBinding *binding : bindings) {
        if (binding->m_field && binding->m_edited)
            binding->commit();
    }
}

QLineEdit *FieldBinding::refusedField(QObject *root)
{
    if (!root)
        return nullptr;
    const auto bindings = root->findChildren<FieldBinding *>();
    for (const FieldBinding *binding : bindings) {
        if (binding->m_field && binding->m_refusal)
            return binding->m_field;
    }
    return nullptr;
}

void FieldBinding::markRefusals(QObject *root)
{
    if (!root)
        return;
    const auto bindings = root->findChildren<FieldBinding *>();
    for (const FieldBinding *binding : bindings) {
        auto *displayable = dynamic_cast<ErrorDisplayable *>(binding->m_field.data());
        if (displayable && binding->m_refusal)
            displayable->setHint(Hint{Hint::State::error, *binding->m_refusal});
    }
}

bool FieldBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::FocusOut && m_edited)
        commit();
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick
