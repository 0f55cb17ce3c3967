#include "paymentinstructionswindowcontroller.h"

#include <ui/localizedstrings.h>

#include <QLabel>

using namespace Qt::StringLiterals;

namespace tarnwick {

PaymentInstructionsWindowController::PaymentInstructionsWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"general.windows.main.instructions"_s),
                               parent)
{
    setContentViewController(new QLabel(titlePrefix(), this));
    resize(800, 500);
}

void PaymentInstructionsWindowController::setManagedObjectContext(platform::ObjectContext *context)
{
    m_context = context;
}

} // namespace tarnwick
