#include "paymenttemplatesettingswindowcontroller.h"

#include <ui/localizedstrings.h>

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

PaymentTemplatesSettingsViewController::PaymentTemplatesSettingsViewController(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        LocalizedStrings::lookup(u"general.menu.master_data.payment_templates"_s), this));
}

void PaymentTemplatesSettingsViewController::setManagedObjectContext(
    platform::ObjectContext *context)
{
    m_context = context;
}

PaymentTemplateSettingsWindowController::PaymentTemplateSettingsWindowController(QWidget *parent)
    : DocumentWindowController(
          LocalizedStrings::lookup(u"general.menu.master_data.payment_templates"_s), parent)
{
    setContentViewController(new PaymentTemplatesSettingsViewController(this));
    resize(600, 400);
}

} // namespace tarnwick
