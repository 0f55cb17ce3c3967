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
    connect(content, &QRRecognitionViewController::billsFound, this,
            [this](const QList<QRBill> &bills) {
                // The window goes first, so that the payments open in front; two bills held up
                // together are two invoices, and each opens.
                const QPointer<WindowDocument> owner = document();
                close();
                for (const QRBill &bill : bills)
                    if (owner && !owner->isClosed())
                        owner->showNewPayment(bill);
            });
}

QRRecognitionViewController *QRCameraWindowController::recognitionViewController() const
{
    return qobject_cast<QRRecognitionViewController *>(contentViewController());
}

} // namespace tarnwick
