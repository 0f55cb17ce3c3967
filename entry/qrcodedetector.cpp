#include "qrcodedetector.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace tarnwick {

QStringList ZXingQRCodeDetector::messages(const QImage &image) const
{
    if (image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // Without it a payload without ECI is guessed as Latin-1, which spoils umlauts.
    hints.setCharacterSet("UTF-8");
    QStringList found;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid())
            found.append(QString::fromStdString(result.text()));
    return found;
}

} // namespace tarnwick
