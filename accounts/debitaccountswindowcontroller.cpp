#include "debitaccountswindowcontroller.h"

#include <ui/localizedstrings.h>

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

DebitAccountsSettingsViewController::DebitAccountsSettingsViewController(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(LocalizedStrings::lookup(u"general.menu.master_data.debit_accounts"_s), this));
}

void DebitAccountsSettingsViewController::setManagedObjectContext(platform::ObjectContext *context)
{
    m_context = context;
}

DebitAccountsWindowController::DebitAccountsWindowController(QWidget *parent)
    : DocumentWindowController(
          LocalizedStrings::lookup(u"general.menu.master_data.debit_accounts"_s), parent)
{
    setContentViewController(new DebitAccountsSettingsViewController(this));
    resize(600, 400);
}

} // namespace tarnwick
