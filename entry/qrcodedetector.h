#pragma once

#include <QImage>
#include <QStringList>

namespace tarnwick {

/// Finds the QR codes of an image and gives their texts.
class QRCodeDetector {
public:
    virtual ~QRCodeDetector() = default;

    /// The text of every QR code found in \a image, in the detector's order; none when the image
    /// is null or holds no readable code.
    virtual QStringList messages(const QImage &image) const = 0;
};

/// The detector of the application: zxing-cpp, reading QR codes only, trying hard and rotated,
/// with texts taken as UTF-8 as QR bills are.
class ZXingQRCodeDetector final : public QRCodeDetector {
public:
    QStringList messages(const QImage &image) const override;
};

} // namespace tarnwick
