#pragma once

#include <app/documentwindow.h>

namespace tarnwick {

/// The small window that takes a QR bill (dropped, pasted, from a file or the camera) and opens
/// a new payment from it; a new one opens every time. Until it is built, it shows only its
/// title.
class QRInputWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit QRInputWindowController(QWidget *parent = nullptr);
};

} // namespace tarnwick
