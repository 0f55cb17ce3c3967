#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tarnwick {

class PaymentViewModel;

/// The upper pane of a payment shown without editing: debit account, execution date,
/// accounting text and number, invoice and tags. Empty parts are hidden.
class ReadonlyMetadataViewController final : public QWidget {
    Q_OBJECT

public:
    explicit ReadonlyMetadataViewController(QWidget *parent = nullptr);

    PaymentViewModel *paymentViewModel() const;
    /// The shown payment; the owner keeps it and calls `reload()`.
    void setPaymentViewModel(PaymentViewModel *model);
    /// Fills the pane from the model; without a model nothing changes.
    void reload();

    QLabel *debitAccountLabel() const { return m_debitAccountLabel; }
    QLabel *executionDateLabel() const { return m_executionDateLabel; }
    QLabel *accountingText() const { return m_accountingText; }
    QLabel *accountingNumber() const { return m_accountingNumber; }
    QLabel *invoiceLabel() const { return m_invoiceLabel; }
    QLabel *tagsLabel() const { return m_tagsLabel; }
    QWidget *invoiceContainer() const { return m_invoiceContainer; }
    QWidget *accountingContainer() const { return m_accountingContainer; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_debitAccountLabel = nullptr;
    QLabel *m_executionDateLabel = nullptr;
    QLabel *m_accountingText = nullptr;
    QLabel *m_accountingNumber = nullptr;
    QLabel *m_invoiceLabel = nullptr;
    QLabel *m_tagsLabel = nullptr;
    QWidget *m_invoiceContainer = nullptr;
    QWidget *m_accountingContainer = nullptr;
    QPointer<PaymentViewModel> m_paymentViewModel;
};

} // namespace tarnwick
