#pragma once

#include "paymenttypeviewcontroller.h"

#include <ui/errortextfield.h>

class QCheckBox;
class QLineEdit;

namespace tarnwick {

/// The form of a national payment: the creditor and its bank, the salary flag and a message of
/// up to three lines of 34 characters.
class NationalPaymentTypeViewController final : public PaymentTypeViewController {
    Q_OBJECT

public:
    explicit NationalPaymentTypeViewController(QWidget *parent = nullptr);

    QCheckBox *isSalaryCheckbox() const { return m_isSalaryCheckbox; }
    QLineEdit *firstMessageField() const { return m_messageFields[0]; }
    QLineEdit *secondMessageField() const { return m_messageFields[1]; }
    QLineEdit *thridMessageField() const { return m_messageFields[2]; }

    QWidget *lastKeyView() const override;

    /// Shows the first three lines of the model's message, one a field.
    void fillMessageFields(const PaymentViewModel &model);
    /// Writes \a message into the model as one undo step of the form.
    void setMessage(const QString &message);

protected:
    void bind(PaymentViewModel &model) override;
    void update(PaymentViewModel &model) override;

private:
    void messageDidEndEditing();
    void fillBankFromIBAN();

    QCheckBox *m_isSalaryCheckbox = nullptr;
    ErrorTextField *m_messageFields[3] = {};
};

} // namespace tarnwick
