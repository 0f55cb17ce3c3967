#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>

class QLabel;
class QPushButton;
class QTimer;

namespace tarnwick {

class PaymentMetadataViewController;
class PaymentViewModel;

/// The editor of one payment, the content of a `PaymentDetailsWindowController`. Until the
/// editor is built, it shows only the payment's title, its metadata pane and a save button, and
/// keeps what it is handed; the save button writes nothing yet.
class PaymentDetailsViewController final : public QWidget {
    Q_OBJECT

public:
    explicit PaymentDetailsViewController(QWidget *parent = nullptr);

    PaymentViewModel *paymentViewModel() const;
    /// The edited payment; the editor owns it from now on.
    void setPaymentViewModel(PaymentViewModel *model);
    PaymentMetadataViewController *metadataViewController() const { return m_metadata; }
    /// Whether the payment is checked as soon as the window shows.
    bool shouldValidateWhenAppear() const { return m_shouldValidateWhenAppear; }
    void setShouldValidateWhenAppear(bool validate) { m_shouldValidateWhenAppear = validate; }

    /// Keeps the save button disabled for \a duration, so that a key still held from opening the
    /// window does not save it.
    void disableSubmit(std::chrono::milliseconds duration);

    QPushButton *saveButton() const { return m_saveButton; }
    /// Runs while the save button is disabled.
    QTimer *submitTimer() const { return m_submitTimer; }

private:
    QPointer<PaymentViewModel> m_paymentViewModel;
    bool m_shouldValidateWhenAppear = false;
    QLabel *m_title = nullptr;
    PaymentMetadataViewController *m_metadata = nullptr;
    QPushButton *m_saveButton = nullptr;
    QTimer *m_submitTimer = nullptr;
};

/// The title a payment window shows for \a model: the payment's own, or that of a new payment.
QString paymentTitle(const PaymentViewModel *model);

} // namespace tarnwick
