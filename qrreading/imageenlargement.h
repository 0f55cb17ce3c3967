#pragma once

#include <QImage>
#include <QSize>

namespace tarnwick {

/// Enlarges pictures for the QR detector. A code whose modules are one or two pixels wide and
/// blurred by a phone's lens and JPEG has lost its steps; a windowed-sinc (Lanczos) kernel
/// brings them back sharper than the bilinear scaling of the toolkit, under which such codes
/// stay unreadable at any size.
class ImageEnlargement {
public:
    ImageEnlargement() = delete;

    /// \a image in grey, scaled to \a size with a Lanczos kernel of three lobes; null when
    /// \a image is null or \a size empty.
    static QImage lanczos(const QImage &image, QSize size);
};

} // namespace tarnwick
