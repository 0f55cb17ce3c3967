#pragma once

#include <app/documentwindow.h>

namespace tarnwick {

/// The window of one payment. Its content is a `PaymentDetailsViewController`, or a
/// `ReadonlyPaymentDetailsViewController` for a payment in the trash.
class PaymentDetailsWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit PaymentDetailsWindowController(QWidget *parent = nullptr);
};

} // namespace tarnwick
