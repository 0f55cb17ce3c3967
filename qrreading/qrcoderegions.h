#pragma once

#include <QImage>
#include <QList>
#include <QRect>

namespace tarnwick {

/// Where a picture seems to hold a QR code too small to read at its own size: a square patch
/// as dark as it is light, with edges as dense across as down. Finding such patches first spares
/// enlarging or drawing anew the whole of a picture or page in which no code is to be seen.
class QRCodeRegions {
public:
    /// One patch that looks like a code.
    struct Region {
        /// The patch with room around it for the code's quiet zone, within the picture.
        QRect area;
        /// The estimated width of a module, in pixels.
        double moduleSize = 0;
        /// How much of the patch looks like a code, and how square and dense it is; the larger,
        /// the likelier.
        int weight = 0;
    };

    QRCodeRegions() = delete;

    /// The patches of \a image that look like codes with modules of at most about four pixels,
    /// the most telling first, at most \a maximum of them.
    static QList<Region> find(const QImage &image, int maximum = 4);
};

} // namespace tarnwick
