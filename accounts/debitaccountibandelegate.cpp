/*
 * Connects one IBAN field to the bank look-up and to the editor step behind it. Ending an edit or
 * calling display() leads to checkFieldText(), which validates a copy of the text; the answer goes
 * through the event loop to apply(), which shows the bank or the failure. Field and handler are
 * held weakly, so both are checked again when the answer arrives.
 */
#include "debitaccountibandelegate.h"

#include <rules/ibanformatter.h>

#include <QCoreApplication>

namespace tarnwick {

DebitAccountIBANDelegate::DebitAccountIBANDelegate(QObject *parent)
    : DebitAccountIBANDelegate(std::make_shared<DebitAccountIBANValidator>(), parent)
{}

DebitAccountIBANDelegate::DebitAccountIBANDelegate(
    std::shared_ptr<const DebitAccountIBANValidator> validator, QObject *parent)
    : QObject(parent)
    , m_validator(std::move(validator))
{
    Q_ASSERT(m_validator);
}

void DebitAccountIBANDelegate::setField(DebitAccountIBANField *field)
{
    m_field = field;
    // The field gets a plain pointer to a formatter the validator owns, so the validator must
    // outlive the field's use of it.
    if (field)
        field->setFormatter(&m_validator->formatter());
}

void DebitAccountIBANDelegate::setCallbacksHandler(QObject *handler)
{
    Q_ASSERT(!handler || dynamic_cast<DebitAccountIBANDelegateCallbacks *>(handler));
    m_handler = handler;
}

DebitAccountIBANDelegateCallbacks *DebitAccountIBANDelegate::callbacksHandler() const
{
    // Null when no handler is set or it has been destroyed, since the cast of a null pointer gives
    // null.
    return dynamic_cast<DebitAccountIBANDelegateCallbacks *>(m_handler.data());
}

void DebitAccountIBANDelegate::textDidBeginEditing()
{
    if (DebitAccountIBANDelegateCallbacks *handler = callbacksHandler())
        handler->clearBankName();
    if (m_field)
        m_field->clearHint();
}

void DebitAccountIBANDelegate::textDidEndEditing()
{
    // An optional field left empty is finished here; a required one goes on to the check.
    if (couldBeEmpty && m_field && m_field->text().isEmpty()) {
        m_field->clearHint();
        return;
    }
    checkFieldText();
}

void DebitAccountIBANDelegate::display(const QString &number)
{
    if (!m_field)
        return;
    m_field->clearHint();
    m_field->setText(groupIBAN(number));
    if (number.isEmpty())
        return;
    // The number is tried as given, while the field already holds its grouped form, which
    // checkFieldText() reads back.
    const auto value = m_validator->formatter().objectValueOrError(number);
    if (value) {
        checkFieldText();
        return;
    }
    // A refusal without a reason is left unreported.
    if (value.error().isEmpty())
        return;
    if (DebitAccountIBANDelegateCallbacks *handler = callbacksHandler()) {
        handler->showInvalidNumber(
            {DebitAccountIBANValidator::Error::Code::formatterError, value.error()});
    }
}

void DebitAccountIBANDelegate::checkFieldText()
{
    DebitAccountIBANDelegateCallbacks *handler = callbacksHandler();
    if (!handler || !handler->shouldLookUpBank() || !m_field)
        return;
    const QString text = m_field->text();
    m_validator->validate(
        text, DebitAccountIBANValidator::CheckFormat::Yes,
        [delegate = QPointer(this), text](const DebitAccountIBANValidator::Result &result) {
            // Always later and on the main thread, whether the answer came inside the call or
            // from the look-up's worker: the editor stays responsive and sees one order.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [delegate, text, result] {
                    if (delegate)
                        delegate->apply(text, result);
                },
                Qt::QueuedConnection);
        });
}

void DebitAccountIBANDelegate::apply(const QString &validatedText,
                                     const DebitAccountIBANValidator::Result &result)
{
    // If "CH93" was checked and the field now reads "CH930", the answer belongs to the old text
    // and is dropped.
    if (!m_field || m_field->text() != validatedText)
        return;
    DebitAccountIBANDelegateCallbacks *handler = callbacksHandler();
    if (!handler)
        return;
    if (result) {
        // Whoever marked the number before, it is right now.
        m_field->clearHint();
        handler->showBankName(result->name, result->isPostFinance);
    } else
        handler->showInvalidNumber(result.error());
}

} // namespace tarnwick
