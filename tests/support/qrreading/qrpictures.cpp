/*
 * Makes test input for reading QR bills: payload text, code pictures, simulated phone photos, PDFs
 * and HEIC files. Text becomes a code in qrImage, and the PDF, vector and photo makers take that
 * code at one pixel a module and scale it to their own measure, quiet zone included. The photo
 * makers draw at three times the final size, shrink the result, then add light and grain, with
 * their randomness drawn from the caller's seed. The PDFs written by hand are joined byte by byte,
 * their object numbers worked out from position. Results stay in memory.
 */
#include "qrpictures.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <memory>

#include <libheif/heif.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

// Fills the creditor's name into an otherwise fixed payload of 31 lines. The position of a line
// gives it its meaning, so an absent value stays as an empty line.
QString billPayload(const QString &creditor, const QString &lineEnd)
{
    // The creditor's address begins at index 4 and the debtor's at index 20; the seven empty lines
    // from index 11 hold the place of an address between them. Leaving one out would move the
    // amount from index 18 and everything after it.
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
    // The line end goes between lines, so none follows the closing "EPD".
    return lines.join(lineEnd);
}

// With one pixel a module the picture's width is the number of modules plus eight, which the other
// makers here divide by or multiply to get their module size.
QImage qrImage(const QString &text, int module)
{
    // A wanted size of 0 by 0 makes the matrix one cell a module. The margin is switched off
    // because the quiet zone is added below; with both, the code would sit in a wider border and
    // every size derived from the width would change.
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setEncoding(ZXing::CharacterSet::UTF8)
                                        .setMargin(0)
                                        .encode(text.toStdWString(), 0, 0);
    const int quiet = 4;
    // The smallest QR code has 21 modules a side, so at four pixels a module it gives (21 + 8) * 4
    // = 116 pixels.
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

// Both pictures start at the top edge, 40 pixels apart. The result is as tall as the taller one,
// and the shorter has white below it.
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

// The format is a name that Qt's image plugins know. When no plugin can write it, save fails and
// the returned bytes are empty.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 100);
    return bytes;
}

// Pages are drawn at 300 dots an inch, so the positions below are dots, counted from the top left
// of the printable area. An empty list still gives one blank page, since the painter starts on a
// page.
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
        // The painter begins on the first page, so a new one is started from the second text on.
        if (index > 0)
            writer.newPage();
        // The label is drawn on pages without a code too, so such a page has text but nothing to
        // read as a bill.
        painter.drawText(100, 100, u"Page %1"_s.arg(index + 1));
        if (pages[index].isEmpty())
            continue;
        const QImage code = qrImage(pages[index], 1);
        // 46 mm are 46 / 25.4 * 300 = 543.3 dots, shared among the modules with the quiet zone
        // counted in. A code of 57 modules is 65 wide here, which makes a module about 8.36 dots;
        // the fraction is kept so that the code comes out at its full width.
        const double module = 46.0 / 25.4 * 300 / code.width();
        for (int y = 0; y < code.height(); ++y)
            for (int x = 0; x < code.width(); ++x)
                if (qGray(code.pixel(x, y)) < 128)
                    painter.fillRect(QRectF(600 + x * module, 2400 + y * module, module, module),
                                     Qt::black);
    }
    // Ending the painter writes the rest of the PDF into the buffer; the bytes are complete only
    // after it.
    painter.end();
    return bytes;
}

// Lays a light sheet with text and the code on a darker ground, turns it, shrinks the scene and
// then degrades it pixel by pixel. The code goes through the same turn and blur as the text around
// it.
QByteArray phonePhoto(const QString &payload, double module, int quality, int seed, QSizeF drawnOut)
{
    // The turn is drawn first and the grain after it, pixel by pixel. Another draw put in between
    // would change the photo that a given seed makes.
    QRandomGenerator random{quint32(seed)};
    // Drawn at three times the size and scaled down, as a camera's sensor and lens blur it.
    constexpr int over = 3;
    QImage page(900 * over, 1200 * over, QImage::Format_RGB32);
    page.fill(QColor(214, 210, 200));
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The sheet of 800 by 1120 is turned about its own centre: the origin moves to the picture's
    // centre, turns by -4 up to 4 degrees, then moves back by half a sheet. From here on,
    // positions count from the sheet's corner.
    painter.translate(450 * over, 600 * over);
    painter.rotate(-4 + random.bounded(8.0));
    painter.translate(-400 * over, -560 * over);
    painter.fillRect(QRectF(0, 0, 800 * over, 1120 * over), QColor(246, 244, 238));
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(9 * over);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    // The last row's baseline lies at 50 + 35 * 16 = 610, which leaves the code, starting at 700,
    // clear of the text.
    for (int row = 0; row < 36; ++row)
        painter.drawText(
            40 * over, (50 + row * 16) * over,
            u"Pos. %1  Beratung und Unterstützung, März 2026    %2.50 CHF"_s.arg(row + 1).arg(
                row * 37 % 900));
    const QImage code = qrImage(payload, 1);
    // The factor over is taken back out by the scaling below, so a module ends up the asked number
    // of pixels wide. With drawnOut at 1.2 by 1, it is a fifth wider than tall.
    const double side = code.width() * module * over;
    const QSizeF drawn(side * drawnOut.width(), side * drawnOut.height());
    painter.drawImage(QRectF(QPointF(240 * over, 700 * over), drawn), code);
    painter.drawText(QPointF(240 * over + drawn.width() + 20 * over, 720 * over), u"Zahlbar an"_s);
    painter.end();
    QImage photo = page.scaled(900, 1200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Light from one side, and the sensor's grain.
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // Brightness rises from 0.8 at the left edge to nearly 1 at the right, and the grain
            // moves a pixel by at most 12 either way. The clamp keeps the sum within a byte, and
            // the slightly lower blue tints the picture warm.
            const double light = 0.8 + 0.2 * x / photo.width();
            const int grain = int(random.bounded(25)) - 12;
            const int grey = std::clamp(int(qGray(line[x]) * light) + grain, 0, 255);
            line[x] = qRgb(grey, grey, std::max(0, grey - 6));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", quality);
    return bytes;
}

// Draws the bill twice, once for each side of the crease, with a clip that lets just that side
// through. The sizes all derive from the code's width, so a smaller module makes the whole bill
// smaller on the desk.
QByteArray darkPhonePhoto(const QString &payload, double module, int quality, int seed,
                          double light)
{
    QRandomGenerator random{quint32(seed)};
    // Drawn at three times the size and scaled down, as a camera's sensor and lens blur it.
    constexpr int over = 3;
    constexpr QSize size(1600, 1200);
    QImage scene(size * over, QImage::Format_RGB32);
    scene.fill(QColor(52, 46, 40));
    QPainter painter(&scene);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A bill of 210 by 105 mm with its code 46 mm wide, a little turned; the lines of its
    // payment part so close beside the code that the blur joins them to it.
    const QImage code = qrImage(payload, 1);
    // Unlike in phonePhoto, this is in pixels of the finished photo, because the painter itself is
    // scaled by over below. A code 65 wide at three pixels a module gives a side of 195 and a
    // sheet of about 890 by 445.
    const double side = code.width() * module;
    const QSizeF sheet(side * 210 / 46, side * 105 / 46);
    const QPointF codeAt(side * 67 / 46, side * 17 / 46);
    painter.translate(800 * over, 600 * over);
    painter.rotate(-3 + random.bounded(6.0));
    painter.scale(over, over);
    painter.translate(-sheet.width() / 2, -sheet.height() / 2);
    // Both halves must come from the same drawing, or the code would not continue across the
    // crease.
    const auto drawBill = [&](QPainter &on) {
        on.fillRect(QRectF(QPointF(0, 0), sheet), QColor(244, 242, 236));
        QFont font(u"DejaVu Sans"_s);
        font.setPixelSize(std::max(3, qRound(module * 4)));
        on.setFont(font);
        on.setPen(QColor(40, 40, 40));
        for (int row = 0; row < 8; ++row) {
            const double y = side * 0.25 + row * module * 4.5;
            on.drawText(QPointF(side * 0.1, y), u"Empfangsschein %1"_s.arg(row));
            // The text starts right at the edge of the code's picture, so the quiet zone is all
            // that separates the two.
            on.drawText(QPointF(codeAt.x() + side, y),
                        u"Konto / Zahlbar an  CH44 3199 9123 %1"_s.arg(1000 + row * 37));
        }
        on.drawImage(QRectF(codeAt, QSizeF(side, side)), code);
    };
    // The crease runs across the code, nearly upright; beyond it the paper rises out of the
    // light, and its modules lie a little off those before it.
    const double creaseX = codeAt.x() + side * (0.3 + random.bounded(0.4));
    // The crease meets the code between 0.3 and 0.7 of its width. The lean is its sideways step
    // for each pixel down, between -0.08 and 0.08, so the line passes creaseX at the sheet's top
    // edge.
    const double lean = -0.08 + random.bounded(0.16);
    QPainterPath near;
    near.moveTo(-side, -side);
    near.lineTo(creaseX - lean * side, -side);
    near.lineTo(creaseX + lean * (sheet.height() + side), sheet.height() + side);
    near.lineTo(-side, sheet.height() + side);
    near.closeSubpath();
    // Everything that is not near, over an area one code width larger than the sheet all round.
    // The two clips meet along the crease without a gap.
    QPainterPath far;
    far.addRect(QRectF(-side, -side, sheet.width() + 2 * side, sheet.height() + 2 * side));
    far = far.subtracted(near);
    painter.save();
    painter.setClipPath(near);
    drawBill(painter);
    painter.restore();
    painter.save();
    painter.setClipPath(far);
    // The clip is set before this shift, so the crease stays in place while the drawing behind it
    // moves by 0.3 and 0.2 of a module and turns by 0.2 degrees.
    painter.translate(creaseX + module * 0.3, codeAt.y() + module * 0.2);
    painter.rotate(0.2);
    painter.translate(-creaseX, -codeAt.y());
    drawBill(painter);
    // Black at 45 of 255 darkens the far side by about 18 percent.
    painter.fillRect(QRectF(QPointF(0, 0), sheet), QColor(0, 0, 0, 45));
    painter.restore();
    painter.setPen(QPen(QColor(0, 0, 0, 70), module * 0.8));
    painter.drawLine(QPointF(creaseX, 0), QPointF(creaseX + lean * sheet.height(), sheet.height()));
    painter.end();
    QImage photo = scene.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Dim light falling from one side, and the sensor's grain.
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // With light at 0.5 the factor runs from 0.375 at the left to about 0.55 at the right,
            // so paper of grey 242 ends near 91 to 133 before the grain.
            const double lit = light * (0.75 + 0.35 * x / photo.width());
            const int grain = int(random.bounded(17)) - 8;
            const int grey = std::clamp(int(qGray(line[x]) * lit) + grain, 0, 255);
            line[x] = qRgb(grey, std::max(0, grey - 3), std::max(0, grey - 9));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", quality);
    return bytes;
}

// Form 0 is drawn once and each of the 24 forms doubles the count, so form 24, a single small
// square, is drawn 2^24 = 16,777,216 times.
QByteArray busyPDF(const QByteArray &nextPage)
{
    QList<QByteArray> forms;
    for (int form = 0; form < 24; ++form)
        forms.append("/F" + QByteArray::number(form + 1) + " Do /F" + QByteArray::number(form + 1) +
                     " Do");
    forms.append("0 0 1 1 re f");
    return handMadePDF({"/F0 Do", nextPage}, forms);
}

// The objects are collected first and numbered by their place in the list, so they must be
// appended in the order that the numbers below assume: catalog, page tree, each page followed by
// its content, then the forms.
QByteArray handMadePDF(const QList<QByteArray> &pages, const QList<QByteArray> &forms)
{
    QList<QByteArray> objects;
    const qsizetype firstPage = 3;
    // With two pages, the pages are objects 3 and 5, their contents 4 and 6, and form 0 is object
    // 7.
    const qsizetype firstForm = firstPage + 2 * pages.size();
    // The length counts the content alone; the line breaks around it belong to the stream's frame.
    const auto stream = [](const QByteArray &dictionary, const QByteArray &content) {
        return "<< " + dictionary + " /Length " + QByteArray::number(content.size()) +
               " >>\nstream\n" + content + "\nendstream";
    };
    // Every form may draw every form, by its name.
    QByteArray resources = "/Resources << /XObject << ";
    for (qsizetype index = 0; index < forms.size(); ++index)
        resources += "/F" + QByteArray::number(index) + " " +
                     QByteArray::number(firstForm + index) + " 0 R ";
    resources += ">> >>";
    QByteArray kids;
    for (qsizetype index = 0; index < pages.size(); ++index)
        kids += QByteArray::number(firstPage + 2 * index) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>"
            << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) +
                   " >>";
    for (qsizetype index = 0; index < pages.size(); ++index) {
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                       QByteArray::number(firstPage + 2 * index + 1) + " 0 R " + resources + " >>";
        objects << stream({}, pages[index]);
    }
    for (const QByteArray &form : forms)
        objects << stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842] " + resources, form);
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype index = 0; index < objects.size(); ++index) {
        // The cross-reference table needs the byte at which each object starts, so it is noted
        // before the object is appended.
        offsets.append(pdf.size());
        pdf += QByteArray::number(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    // The table has one entry more than there are objects, for the free entry of number 0. An
    // entry takes exactly 20 bytes, which is why offsets are padded to ten digits and a blank
    // stands before the line break.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

// The result is page content for handMadePDF or busyPDF. PDF units are 1/72 inch, so the code is
// about 130.4 units wide, with its left edge at 170 and its top at 300.
QByteArray vectorCode(const QString &text)
{
    const QImage code = qrImage(text, 1);
    const double module = 46.0 / 25.4 * 72 / code.width();
    QByteArray drawing = "0 g\n";
    // PDF counts y upwards and a rectangle starts at its lower edge, hence y + 1. Numbers are
    // written in fixed notation, as PDF knows no exponents. The squares gather in one path that
    // the closing "f" fills.
    for (int y = 0; y < code.height(); ++y)
        for (int x = 0; x < code.width(); ++x)
            if (qGray(code.pixel(x, y)) < 128)
                drawing += QByteArray::number(170 + x * module, 'f', 3) + " " +
                           QByteArray::number(300 - (y + 1) * module, 'f', 3) + " " +
                           QByteArray::number(module, 'f', 3) + " " +
                           QByteArray::number(module, 'f', 3) + " re\n";
    return drawing + "f\n";
}

// Encodes the picture with libheif and collects the file through a write callback. The context
// frees itself on every return; the encoder and the image are released by hand.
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
    // Rows are copied one at a time, since libheif and QImage may each pad a row beyond its three
    // bytes a pixel.
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    const bool encoded =
        heif_context_encode_image(context.get(), image, encoder, nullptr, nullptr).code ==
        heif_error_Ok;
    // Released before the result is looked at, so that a failed encoding frees them too.
    heif_image_release(image);
    heif_encoder_release(encoder);
    if (!encoded)
        return {};
    QByteArray bytes;
    heif_writer writer{};
    writer.writer_api_version = 1;
    // libheif hands back the last argument of heif_context_write as target, here the byte array
    // that collects the file.
    writer.write = [](heif_context *, const void *data, size_t size, void *target) {
        static_cast<QByteArray *>(target)->append(static_cast<const char *>(data), qsizetype(size));
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok)
        return {};
    return bytes;
}

} // namespace tarnwick::test
