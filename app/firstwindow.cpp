#include "firstwindow.h"

#include <model/debitaccount.h>

namespace tarnwick {

FirstWindow FirstWindow::forAccounts(const QList<DebitAccount *> &accountsByName)
{
    if (accountsByName.isEmpty())
        return {Kind::newAccountSetUp, nullptr};
    DebitAccount *last = accountsByName.last();
    if (last->isDone())
        return {Kind::main, last};
    return {Kind::accountSetUp, last};
}

} // namespace tarnwick
