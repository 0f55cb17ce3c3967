#pragma once

#include <QByteArray>
#include <QImage>

namespace tarnwick {

/// Pictures in the HEIF container (HEIC, the default of iPhones; AVIF), which Qt's image
/// readers do not know, read with libheif.
class HEIFImageDecoder {
public:
    HEIFImageDecoder() = delete;

    /// True when \a data begins like a HEIF file that libheif can read.
    static bool isHEIF(const QByteArray &data);
    /// The primary picture of \a data, turned as the file says; null when it is none or has
    /// more than \a maximumPixels, which a decoder cannot reduce while decoding.
    static QImage decode(const QByteArray &data, qint64 maximumPixels);
};

} // namespace tarnwick
