#pragma once

#include <rules/debitaccountibanvalidator.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace tarnwick {

class TextFormatter;

/// What the IBAN delegate needs of the text field it serves; a widget adapter implements it.
class DebitAccountIBANField : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    /// Removes the field's hint, if it shows one.
    virtual void clearHint() = 0;
    /// The formatter the field shows and takes its text with; it outlives the field's use of it.
    virtual void setFormatter(const TextFormatter *formatter) = 0;
};

/// What the editor step behind an IBAN field hears from its delegate.
class DebitAccountIBANDelegateCallbacks {
public:
    virtual ~DebitAccountIBANDelegateCallbacks() = default;

    /// Editing began: the bank shown for the old text no longer holds.
    virtual void clearBankName() = 0;
    /// Whether the full check with bank look-up runs when editing ends.
    virtual bool shouldLookUpBank() = 0;
    virtual void showBankName(const QString &name, bool isPostFinance) = 0;
    virtual void showInvalidNumber(const DebitAccountIBANValidator::Error &error) = 0;
};

/// Shapes an IBAN field of the debit-account editor: formats it, clears its hint, checks the
/// number with the bank look-up and reports the bank or the failure to the step. Results arrive
/// on the main thread later; one for a text that has changed meanwhile is dropped.
class DebitAccountIBANDelegate final : public QObject {
    Q_OBJECT
public:
    explicit DebitAccountIBANDelegate(QObject *parent = nullptr);
    /// For tests and for steps that share a validator.
    explicit DebitAccountIBANDelegate(std::shared_ptr<const DebitAccountIBANValidator> validator,
                                      QObject *parent = nullptr);

    DebitAccountIBANField *field() const { return m_field; }
    /// Held weakly; gets the validator's formatter.
    void setField(DebitAccountIBANField *field);
    /// Held weakly; \a handler must implement `DebitAccountIBANDelegateCallbacks`.
    void setCallbacksHandler(QObject *handler);
    DebitAccountIBANDelegateCallbacks *callbacksHandler() const;

    /// True when an empty field is acceptable (the optional fee account).
    bool couldBeEmpty = false;

    const DebitAccountIBANValidator &validator() const { return *m_validator; }

    void textDidBeginEditing();
    void textDidEndEditing();
    /// A text the formatter refuses stays in the field: the check reports it instead.
    bool didFailToFormat() const { return true; }

    /// Puts \a number into the field grouped, then checks it: a number the formatter refuses is
    /// reported at once, an acceptable one is checked with the bank.
    void display(const QString &number);
    /// Checks the field's text with the bank look-up, when the step wants that.
    void checkFieldText();

private:
    void apply(const QString &validatedText, const DebitAccountIBANValidator::Result &result);

    QPointer<DebitAccountIBANField> m_field;
    QPointer<QObject> m_handler;
    std::shared_ptr<const DebitAccountIBANValidator> m_validator;
};

} // namespace tarnwick
