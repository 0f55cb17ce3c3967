#pragma once

#include <ui/documentwindow.h>

namespace tarnwick {

class VizboxQRInputViewController;

/// The small window that takes the text a Vizbox reading device types and opens a new payment
/// from the QR bill in it; a new one opens every time, and it goes when closed.
class QRInputWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit QRInputWindowController(QWidget *parent = nullptr);

    VizboxQRInputViewController *inputViewController() const;
};

} // namespace tarnwick
