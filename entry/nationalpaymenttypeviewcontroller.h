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
    QLineEdit *firstMessageField() const { return messageFields().at(0); }
    QLineEdit *secondMessageField() const { return messageFields().at(1); }
    QLineEdit *thridMessageField() const { return messageFields().at(2); }

    QWidget *lastKeyView() const override;

protected:
    void bind(PaymentViewModel &model) override;
    void update(PaymentViewModel &model) override;

private:
    void fillBankFromIBAN();

    QCheckBox *m_isSalaryCheckbox = nullptr;
};

} // namespace tarnwick
