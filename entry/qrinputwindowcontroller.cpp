#include "qrinputwindowcontroller.h"

#include <ui/localizedstrings.h>

#include <QLabel>

using namespace Qt::StringLiterals;

namespace tarnwick {

QRInputWindowController::QRInputWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"drag_n_drop.qr.import"_s), parent)
{
    setContentViewController(new QLabel(titlePrefix(), this));
    resize(400, 300);
}

} // namespace tarnwick
