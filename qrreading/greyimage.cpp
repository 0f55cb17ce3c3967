/*
 * Turns a picture into one grey byte per pixel, choosing the route by its pixel format; a null
 * picture comes back null.
 */
#include "greyimage.h"

#include <ZXing/ImageView.h>

namespace tarnwick {

QImage GreyImage::of(const QImage &image)
{
    if (image.isNull() || image.format() == QImage::Format_Grayscale8)
        return image;
    if (image.format() != QImage::Format_RGB32)
        return image.convertToFormat(QImage::Format_Grayscale8);
    QImage grey(image.size(), QImage::Format_Grayscale8);
    if (grey.isNull())
        return {};
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        // Each Format_RGB32 pixel is one 32-bit QRgb, so this cast holds only because other
        // formats have returned above.
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *out = grey.scanLine(y);
        // A plain loop over the line, which the compiler turns into vector instructions.
        for (int x = 0; x < width; ++x)
            out[x] = ZXing::RGBToLum(qRed(pixels[x]), qGreen(pixels[x]), qBlue(pixels[x]));
    }
    return grey;
}

} // namespace tarnwick
