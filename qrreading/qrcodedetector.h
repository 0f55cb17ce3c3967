#pragma once

#include <QImage>
#include <QStringList>

namespace tarnwick {

/// Finds the QR codes of an image and gives their texts.
class QRCodeDetector {
public:
    /// How a picture is searched: as it came, for codes of any size and turn, or after the
    /// reader enlarged it to bring out small modules, where shrinking it again finds nothing new.
    enum class Search { asItCame, enlarged };

    virtual ~QRCodeDetector() = default;

    /// The text of every QR code found in \a image, in the detector's order; none when the image
    /// is null or holds no readable code.
    virtual QStringList messages(const QImage &image, Search search) const = 0;
};

/// The detector of the application: zxing-cpp, reading QR codes only, trying hard and rotated,
/// with texts taken as UTF-8 as QR bills are. An enlarged picture is searched at its own size
/// only and not turned: both cost most on the largest pictures and find no code that the search
/// of the picture as it came had missed for its size or its turn.
class ZXingQRCodeDetector final : public QRCodeDetector {
public:
    QStringList messages(const QImage &image, Search search) const override;
};

} // namespace tarnwick
