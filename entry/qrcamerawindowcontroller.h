#pragma once

#include <ui/documentwindow.h>

#include <memory>

namespace tarnwick {

class QRCodeDetector;
class QRRecognitionViewController;

/// The camera window of a document: it shows the camera and closes on the first QR bill,
/// which its document opens as a new payment.
class QRCameraWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit QRCameraWindowController(QWidget *parent = nullptr,
                                      std::shared_ptr<const QRCodeDetector> detector = {});

    QRRecognitionViewController *recognitionViewController() const;
};

} // namespace tarnwick
