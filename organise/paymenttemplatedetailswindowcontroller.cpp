#include "paymenttemplatedetailswindowcontroller.h"

#include <entry/paymentdetailsviewcontroller.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

PaymentTemplateDetailsWindowController::PaymentTemplateDetailsWindowController(QWidget *parent)
    : PaymentDetailsWindowController(parent)
{}

QString PaymentTemplateDetailsWindowController::windowTitlePrefix() const
{
    const auto *details =
        dynamic_cast<const PaymentDetailsViewController *>(contentViewController());
    const PaymentViewModel *model = details ? details->paymentViewModel() : nullptr;
    const bool existing = model && model->value().isTemplate() && model->value().entity();
    return LocalizedStrings::lookup(u"general.menu.master_data.payment_templates"_s) + u"-"_s +
           (existing ? model->secondNumber()
                     : LocalizedStrings::lookup(u"general.menu.file.new"_s));
}

} // namespace tarnwick
