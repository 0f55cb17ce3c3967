#include "debitaccountwindowcontroller.h"

#include "debitaccountcontainerviewcontroller.h"

#include <resources/localizedstrings.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

DebitAccountWindowController::DebitAccountWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"general.windows.create_account"_s),
                               parent)
{
    setContentViewController(new DebitAccountContainerViewController(this));
    resize(600, 450);
}

} // namespace tarnwick
