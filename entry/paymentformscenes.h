#pragma once

#include <model/storedcodes.h>

#include <memory>

namespace tarnwick {

class PaymentTypeViewController;

/// Registers the payment-type forms under their scenes of the storyboard "Payments".
void registerPaymentFormScenes();
/// Whether \a type has a form whose scene is registered.
bool hasPaymentTypeForm(PaymentViewType type);
/// A new form for \a type from its scene; none when the type has no form.
std::unique_ptr<PaymentTypeViewController> makePaymentTypeForm(PaymentViewType type);

} // namespace tarnwick
