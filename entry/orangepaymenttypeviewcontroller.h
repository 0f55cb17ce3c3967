#pragma once

#include "paymenttypeviewcontroller.h"

class QLabel;

namespace tarnwick {

class ReferenceNumberBorder;

/// The form of an orange payment slip: the creditor and its bank, and the reference number in
/// its frame; a euro sign shows for payments in euros.
class OrangePaymentTypeViewController final : public PaymentTypeViewController {
    Q_OBJECT

public:
    explicit OrangePaymentTypeViewController(QWidget *parent = nullptr);

    ErrorTextField *referenceField() const { return m_referenceField; }
    ReferenceNumberBorder *referenceBorder() const { return m_referenceBorder; }
    QLabel *euroSignView() const { return m_euroSignView; }

    QWidget *lastKeyView() const override;
    void clearErrors() override;
    void showError(PaymentValidator::Error error) override;

protected:
    void bind(PaymentViewModel &model) override;
    void update(PaymentViewModel &model) override;

private:
    void updateEuroSign();

    ReferenceNumberBorder *m_referenceBorder = nullptr;
    ErrorTextField *m_referenceField = nullptr;
    QLabel *m_euroSignView = nullptr;
};

} // namespace tarnwick
