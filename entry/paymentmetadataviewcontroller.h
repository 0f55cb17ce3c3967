#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace tarnwick {

class PaymentTemplate;

/// The pane of a payment window with its type, debit account, amount, dates and the check box
/// that saves the payment as a template. Until it is built, it shows only the amount field and
/// the check box, and keeps what it is handed.
class PaymentMetadataViewController final : public QWidget {
    Q_OBJECT

public:
    explicit PaymentMetadataViewController(QWidget *parent = nullptr);

    /// Whether the user may change the payment's type (only for a new payment).
    bool isTypeChangable() const { return m_isTypeChangable; }
    void setTypeChangable(bool changable) { m_isTypeChangable = changable; }
    /// The template the payment was filled from, or none.
    PaymentTemplate *selectedTemplate() const { return m_selectedTemplate; }
    void setSelectedTemplate(PaymentTemplate *paymentTemplate)
    {
        m_selectedTemplate = paymentTemplate;
    }
    /// Shows the template check box as the selected template asks.
    void updateTemplateCheckbox();

    QCheckBox *checkboxButton() const { return m_checkboxButton; }
    QLineEdit *amountField() const { return m_amountField; }

private:
    bool m_isTypeChangable = false;
    PaymentTemplate *m_selectedTemplate = nullptr;
    QLineEdit *m_amountField = nullptr;
    QCheckBox *m_checkboxButton = nullptr;
};

} // namespace tarnwick
