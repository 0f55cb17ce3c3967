#include "qrpictures.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstring>
#include <memory>

#include <libheif/heif.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

QString billPayload(const QString &creditor, const QString &lineEnd)
{
    const QStringList lines{u"SPC"_s,
                            u"0200"_s,
                            u"1"_s,
                            u"CH4431999123000889012"_s,
                            u"S"_s,
                            creditor,
                            u"Rue du Lac"_s,
                            u"1268"_s,
                            u"2501"_s,
                            u"Biel"_s,
                            u"CH"_s,
                            u""_s,
                            u""_s,
                            u""_s,
                            u""_s,
                            u""_s,
                            u""_s,
                            u""_s,
                            u"1949.75"_s,
                            u"CHF"_s,
                            u"K"_s,
                            u"Pia Rutschmann"_s,
                            u"Marktgasse 28"_s,
                            u"9400 Rorschach"_s,
                            u""_s,
                            u""_s,
                            u"CH"_s,
                            u"QRR"_s,
                            u"210000000003139471430009017"_s,
                            u"Order of 15 June"_s,
                            u"EPD"_s};
    return lines.join(lineEnd);
}

QImage qrImage(const QString &text, int module)
{
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setEncoding(ZXing::CharacterSet::UTF8)
                                        .setMargin(0)
                                        .encode(text.toStdWString(), 0, 0);
    const int quiet = 4;
    QImage image((matrix.width() + 2 * quiet) * module, (matrix.height() + 2 * quiet) * module,
                 QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y))
                painter.fillRect((x + quiet) * module, (y + quiet) * module, module, module,
                                 Qt::black);
    return image;
}

QImage sideBySide(const QImage &left, const QImage &right)
{
    QImage both(left.width() + right.width() + 40, std::max(left.height(), right.height()),
                QImage::Format_Grayscale8);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width() + 40, 0, right);
    painter.end();
    return both;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 100);
    return bytes;
}

QByteArray pdf(const QStringList &pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    for (qsizetype index = 0; index < pages.size(); ++index) {
        if (index > 0)
            writer.newPage();
        painter.drawText(100, 100, u"Page %1"_s.arg(index + 1));
        if (pages[index].isEmpty())
            continue;
        const QImage code = qrImage(pages[index], 1);
        const double module = 46.0 / 25.4 * 300 / code.width();
        for (int y = 0; y < code.height(); ++y)
            for (int x = 0; x < code.width(); ++x)
                if (qGray(code.pixel(x, y)) < 128)
                    painter.fillRect(QRectF(600 + x * module, 2400 + y * module, module, module),
                                     Qt::black);
    }
    painter.end();
    return bytes;
}

QByteArray heic(const QImage &picture)
{
    const std::unique_ptr<heif_context, void (*)(heif_context *)> context(heif_context_alloc(),
                                                                          heif_context_free);
    heif_encoder *encoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code !=
        heif_error_Ok)
        return {};
    heif_encoder_set_lossy_quality(encoder, 90);
    // HEVC codes pictures in whole blocks of two pixels.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888)
                           .copy(0, 0, picture.width() & ~1, picture.height() & ~1);
    heif_image *image = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                      &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    const bool encoded =
        heif_context_encode_image(context.get(), image, encoder, nullptr, nullptr).code ==
        heif_error_Ok;
    heif_image_release(image);
    heif_encoder_release(encoder);
    if (!encoded)
        return {};
    QByteArray bytes;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context *, const void *data, size_t size, void *target) {
        static_cast<QByteArray *>(target)->append(static_cast<const char *>(data), qsizetype(size));
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok)
        return {};
    return bytes;
}

} // namespace tarnwick::test
