#include "qrcodedetector.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QSysInfo>

namespace tarnwick {

QStringList ZXingQRCodeDetector::messages(const QImage &image, Search search) const
{
    if (image.isNull())
        return {};
    // zxing-cpp takes the usual formats of decoded pictures as they are; a copy in grey would
    // cost a good part of a decode.
    QImage converted;
    ZXing::ImageFormat format = ZXing::ImageFormat::Lum;
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        converted = image;
        break;
    case QImage::Format_RGB32:
        // 0xffRRGGBB in the machine's byte order; pictures with alpha are made grey below, so
        // that transparent pixels do not read as black.
        converted = image;
        format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ZXing::ImageFormat::BGRX
                                                               : ZXing::ImageFormat::XRGB;
        break;
    default:
        converted = image.convertToFormat(QImage::Format_Grayscale8);
        break;
    }
    const ZXing::ImageView view(converted.constBits(), converted.width(), converted.height(),
                                format, static_cast<int>(converted.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(search == Search::asItCame);
    hints.setTryDownscale(search == Search::asItCame);
    // Without it a payload without ECI is guessed as Latin-1, which spoils umlauts.
    hints.setCharacterSet("UTF-8");
    QStringList found;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid())
            found.append(QString::fromStdString(result.text()));
    return found;
}

} // namespace tarnwick
