#pragma once

#include <QImage>

namespace tarnwick {

/// A picture in grey as the QR detector sees it. Every step of the search (the detector, the
/// look for code-like patches, the enlargement) works in grey; taking it once, and by the
/// detector's own weights, spares each of them a conversion of its own, which for an opaque
/// photo cost more than the detector's search of it.
class GreyImage {
public:
    GreyImage() = delete;

    /// \a image in grey: itself when it is grey already; an opaque picture's pixels weighted
    /// as the detector weighs them; any other format converted by the toolkit, as the detector
    /// would convert it.
    static QImage of(const QImage &image);
};

} // namespace tarnwick
