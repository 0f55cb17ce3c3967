#include "paymentdetailswindowcontroller.h"

#include "paymentdetailsviewcontroller.h"

#include <ui/localizedstrings.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

PaymentDetailsWindowController::PaymentDetailsWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"payment_details.title.payment"_s), parent)
{
    setContentViewController(new PaymentDetailsViewController(this));
    resize(700, 550);
}

} // namespace tarnwick
