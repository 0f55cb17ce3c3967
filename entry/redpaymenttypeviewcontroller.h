#pragma once

#include "ibanconversionhintviewcontroller.h"
#include "paymenttypeviewcontroller.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnwick {

/// The form of a red payment slip: the post account's holder and the final beneficiary with the
/// beneficiary's IBAN, the salary flag and a message of four lines whose length the debit
/// account's file format decides; a euro sign shows for payments in euros.
class RedPaymentTypeViewController final : public PaymentTypeViewController,
                                           public IBANConversionHintViewControllerDelegate {
    Q_OBJECT

public:
    explicit RedPaymentTypeViewController(QWidget *parent = nullptr);

    QCheckBox *isSalaryCheckbox() const { return m_isSalaryCheckbox; }
    ErrorTextField *messageField(int line) const { return messageFields().at(line); }
    ErrorTextField *ibanNumberField() const { return m_ibanNumberField; }
    QLabel *euroSignView() const { return m_euroSignView; }
    /// Opens the hint of the IBAN field, which offers the IBAN conversion.
    QPushButton *ibanInfoButton() const { return m_ibanInfoButton; }

    QWidget *lastKeyView() const override;
    void clearErrors() override;
    void showError(PaymentValidator::Error error) override;

    /// Writes \a iban into the model as one undo step of the form; with \a updateField the
    /// field shows it grouped.
    void setIBAN(const QString &iban, bool updateField);
    /// Opens the IBAN conversion as a sheet of the form's window; its IBAN goes into the
    /// payment.
    void showIBANConversion() override;

protected:
    void bind(PaymentViewModel &model) override;
    void update(PaymentViewModel &model) override;

private:
    void updateEuroSign();

    QCheckBox *m_isSalaryCheckbox = nullptr;
    ErrorTextField *m_ibanNumberField = nullptr;
    QLabel *m_euroSignView = nullptr;
    QPushButton *m_ibanInfoButton = nullptr;
};

} // namespace tarnwick
