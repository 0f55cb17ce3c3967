#pragma once

#include "paymenttypeviewcontroller.h"

class QLineEdit;

namespace tarnwick {

/// The form of a Swiss QR bill: the creditor and the ultimate debtor, the currency as text, the
/// QR or creditor reference and the bill's additional information.
class QRPaymentTypeViewCotroller final : public PaymentTypeViewController {
    Q_OBJECT

public:
    explicit QRPaymentTypeViewCotroller(QWidget *parent = nullptr);

    QLineEdit *currencyField() const { return m_currencyField; }
    ErrorTextField *referenceField() const { return m_referenceField; }
    ErrorTextField *messageField() const { return m_messageField; }

    void clearErrors() override;
    void showError(PaymentValidator::Error error) override;

protected:
    void bind(PaymentViewModel &model) override;

private:
    QLineEdit *m_currencyField = nullptr;
    ErrorTextField *m_referenceField = nullptr;
    ErrorTextField *m_messageField = nullptr;
};

} // namespace tarnwick
