#include "qrinputwindowcontroller.h"

#include "vizboxqrinputviewcontroller.h"

#include <resources/localizedstrings.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

QRInputWindowController::QRInputWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"drag_n_drop.qr.import"_s), parent)
{
    setContentViewController(new VizboxQRInputViewController(this));
    resize(400, 80);
}

VizboxQRInputViewController *QRInputWindowController::inputViewController() const
{
    return qobject_cast<VizboxQRInputViewController *>(contentViewController());
}

} // namespace tarnwick
