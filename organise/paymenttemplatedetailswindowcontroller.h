#pragma once

#include <entry/paymentdetailswindowcontroller.h>

namespace tarnwick {

/// The payment editor opened from the templates window, as a sheet on it. It edits a template
/// and says so in its title: the templates window's name and the template's account, or that the
/// template is new.
class PaymentTemplateDetailsWindowController final : public PaymentDetailsWindowController {
    Q_OBJECT

public:
    explicit PaymentTemplateDetailsWindowController(QWidget *parent = nullptr);

    QString windowTitlePrefix() const override;
};

} // namespace tarnwick
