#include "qrcamerawindowcontroller.h"

#include "qrrecognitionviewcontroller.h"

#include <resources/localizedstrings.h>
#include <ui/windowdocument.h>

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tarnwick {

QRCameraWindowController::QRCameraWindowController(QWidget *parent,
                                                   std::shared_ptr<const QRCodeDetector> detector)
    : DocumentWindowController(LocalizedStrings::lookup(u"import_qr.camera.title"_s), parent)
{
    auto *content = new QRRecognitionViewController(this, std::move(detector));
    setContentViewController(content);
    connect(content, &QRRecognitionViewController::billFound, this, [this](const QRBill &bill) {
        // The window goes first, so that the payment opens in front.
        const QPointer<WindowDocument> owner = document();
        close();
        if (owner && !owner->isClosed())
            owner->showNewPayment(bill);
    });
}

QRRecognitionViewController *QRCameraWindowController::recognitionViewController() const
{
    return qobject_cast<QRRecognitionViewController *>(contentViewController());
}

} // namespace tarnwick
