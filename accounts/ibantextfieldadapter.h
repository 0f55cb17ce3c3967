#pragma once

#include "debitaccountibandelegate.h"

#include <ui/errortextfield.h>

#include <QPointer>

namespace tarnwick {

/// Lets a `DebitAccountIBANDelegate` serve an `ErrorTextField`: the field regroups the IBAN while
/// the user types, keeps any text the formatter refuses (the check reports it instead), and tells
/// the delegate when editing begins and ends.
class IBANTextFieldAdapter final : public DebitAccountIBANField {
    Q_OBJECT
public:
    /// Serves \a field (held weakly) for \a delegate, which becomes the field's delegate.
    IBANTextFieldAdapter(ErrorTextField *field, DebitAccountIBANDelegate *delegate);

    ErrorTextField *textField() const { return m_field; }

    QString text() const override;
    void setText(const QString &text) override;
    void clearHint() override;
    void setFormatter(const TextFormatter *formatter) override;

private:
    QPointer<ErrorTextField> m_field;
    QPointer<DebitAccountIBANDelegate> m_delegate;
    bool m_isEditing = false;
};

} // namespace tarnwick
