#include "qrbillimagereader.h"

#include "qrcodedetector.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextStream>

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr double pageResolution = 72.0;
constexpr int enlargement = 3;
constexpr double minimumEnlargement = 1.5;
// Formats that cannot decode straight to a smaller size are decoded whole up to this many
// pixels and then scaled down.
constexpr qint64 maximumDecodedPixels = 2 * QRBillImageReader::maximumPixels;

// How far an image of \a size may be scaled up to \a wanted times without passing the pixel
// bound; 1 or less when it may not grow at all.
double boundedScale(QSizeF size, double wanted)
{
    const double area = size.width() * size.height();
    if (area <= 0)
        return 0;
    return std::min(wanted, std::sqrt(double(QRBillImageReader::maximumPixels) / area));
}

const char *errorName(QRBill::Error::Code code)
{
    switch (code) {
    case QRBill::Error::Code::invalidLength:
        return "invalidLength";
    case QRBill::Error::Code::invalidType:
        return "invalidType";
    case QRBill::Error::Code::invalidVersion:
        return "invalidVersion";
    case QRBill::Error::Code::invalidEPD:
        return "invalidEPD";
    }
    return "unknown";
}

} // namespace

QRBillImageReader::QRBillImageReader(std::shared_ptr<const QRCodeDetector> detector)
    : m_detector(detector ? std::move(detector) : std::make_shared<ZXingQRCodeDetector>())
{}

QStringList QRBillImageReader::messages(const QImage &image) const
{
    if (image.isNull())
        return {};
    return m_detector->messages(image);
}

QRBillImageReader::Result QRBillImageReader::read(const QImage &image) const
{
    Result result;
    const QStringList found = messages(image);
    result.foundCode = !found.isEmpty();
    result.bill = firstQRBill(found);
    if (result.bill)
        return result;
    const QImage larger = enlarged(image);
    if (larger.isNull())
        return result;
    const QStringList foundLarger = messages(larger);
    result.foundCode = result.foundCode || !foundLarger.isEmpty();
    result.bill = firstQRBill(foundLarger);
    return result;
}

QRBillImageReader::Result QRBillImageReader::readPDF(const QByteArray &document) const
{
    Result result;
    const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(document);
    if (!pdf || pdf->isLocked())
        return result;
    const int pages = std::min(pdf->numPages(), maximumPages);
    for (int number = 0; number < pages; ++number) {
        const std::unique_ptr<Poppler::Page> page = pdf->page(number);
        if (!page)
            continue;
        const QSizeF size = page->pageSizeF();
        // A page is drawn anew at the higher resolution rather than enlarged, which keeps a
        // vector code sharp.
        for (const double wanted : {1.0, double(enlargement)}) {
            const double scale = boundedScale(size, wanted);
            if (scale <= 0 || (wanted > 1 && scale <= 1))
                break;
            const QStringList found =
                messages(page->renderToImage(pageResolution * scale, pageResolution * scale));
            result.foundCode = result.foundCode || !found.isEmpty();
            result.bill = firstQRBill(found);
            if (result.bill)
                return result;
        }
    }
    return result;
}

QRBillImageReader::Result QRBillImageReader::decode(const QByteArray &data) const
{
    if (data.size() > maximumFileSize)
        return {};
    if (isPDF(data)) {
        const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(data);
        if (pdf && pdf->numPages() > 0) {
            const std::unique_ptr<Poppler::Page> first = pdf->page(0);
            if (first && !first->pageSizeF().isEmpty())
                return readPDF(data);
        }
    }
    return read(decodeImage(data));
}

QImage QRBillImageReader::enlarged(const QImage &image)
{
    const int shorter = std::min(image.width(), image.height());
    if (shorter <= 0)
        return {};
    const double scale =
        std::min(double(enlargedShorterSide) / shorter, boundedScale(image.size(), enlargement));
    // Less than half again as many pixels a side gives the detector little that is new.
    if (scale < minimumEnlargement)
        return {};
    // Smooth scaling turns the soft edges of small modules into clean steps; whole-pixel blocks
    // would keep their uneven widths.
    return image.convertToFormat(QImage::Format_Grayscale8)
        .scaled(qRound(image.width() * scale), qRound(image.height() * scale),
                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool QRBillImageReader::isPDF(const QByteArray &data)
{
    // Readers accept the signature anywhere in the first kilobyte.
    return data.left(1024).contains("%PDF-");
}

bool QRBillImageReader::canRead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumFileSize)
        return false;
    if (isPDF(file.peek(1024)))
        return true;
    QImageReader reader(&file);
    return reader.canRead();
}

QImage QRBillImageReader::decodeImage(const QByteArray &data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
    if (pixels > maximumPixels) {
        // A photo of many megapixels holds the bill as well at fewer; JPEG decodes straight to
        // the smaller size.
        if (pixels > maximumDecodedPixels && !reader.supportsOption(QImageIOHandler::ScaledSize))
            return {};
        const double scale = std::sqrt(double(maximumPixels) / double(pixels));
        reader.setScaledSize(
            QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale))));
    }
    // The bound of the reader itself covers formats that tell no size before decoding.
    reader.setAllocationLimit(int(maximumDecodedPixels * 4 / (1024 * 1024)) + 1);
    QImage image = reader.read();
    if (qint64(image.width()) * image.height() > maximumPixels) {
        const double scale =
            std::sqrt(double(maximumPixels) / (double(image.width()) * image.height()));
        image = image.scaled(int(image.width() * scale), int(image.height() * scale),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

QStringList QRBillImageReader::lines(const QString &message)
{
    static const QRegularExpression lineBreak(u"\r\n|[\n\v\f\r\u0085\u2028\u2029]"_s);
    return message.split(lineBreak);
}

std::optional<QRBill> QRBillImageReader::firstQRBill(const QStringList &messages)
{
    for (const QString &message : messages) {
        auto bill = QRBill::fromLines(lines(message));
        if (bill)
            return *std::move(bill);
        // Only the kind of fault: the lines may hold payment data.
        QTextStream out(stdout);
        out << "QR code is no QR bill: " << errorName(bill.error().code);
        if (bill.error().code == QRBill::Error::Code::invalidLength)
            out << " after line " << bill.error().position;
        out << Qt::endl;
    }
    return std::nullopt;
}

} // namespace tarnwick
