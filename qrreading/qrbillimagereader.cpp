#include "qrbillimagereader.h"

#include "heifimagedecoder.h"
#include "qrcodedetector.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextStream>

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr double pageResolution = 72.0;
constexpr int pageEnlargement = 3;
constexpr double minimumEnlargement = 1.5;
// A next enlargement must add at least this much to the last, or it shows the detector
// nothing new.
constexpr double enlargementStep = 1.25;
// Formats that cannot decode straight to a smaller size are decoded whole up to this many
// pixels and then scaled down.
constexpr qint64 maximumDecodedPixels = 2 * QRBillImageReader::maximumPixels;

// How far an image of \a size may be scaled up to \a wanted times without passing the pixel
// bound; 1 or less when it may not grow at all.
double boundedScale(QSizeF size, double wanted,
                    qint64 maximumPixels = QRBillImageReader::maximumPixels)
{
    const double area = size.width() * size.height();
    if (area <= 0)
        return 0;
    return std::min(wanted, std::sqrt(double(maximumPixels) / area));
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
    case QRBill::Error::Code::invalidField:
        return "invalidField";
    }
    return "unknown";
}

// Where each pixel of a line of \a target pixels takes its value from a line of \a source:
// the first of two neighbours and the weight of the second, in 256ths.
struct EnlargementTap {
    int first;
    int second;
    int weight;
};

std::vector<EnlargementTap> enlargementTaps(int source, int target)
{
    std::vector<EnlargementTap> taps(static_cast<size_t>(target));
    const double ratio = double(source) / target;
    for (int index = 0; index < target; ++index) {
        // Pixel centres on pixel centres, as smooth scaling aligns them.
        const double at = std::clamp((index + 0.5) * ratio - 0.5, 0.0, double(source - 1));
        const int first = int(at);
        taps[size_t(index)] = {first, std::min(first + 1, source - 1),
                               int((at - first) * 256 + 0.5)};
    }
    return taps;
}

// \a grey enlarged to \a width by \a height, each pixel between its four neighbours. Qt's
// smooth scaling takes a general path for grey pictures that cost several times the detector's
// own time on a scanned page.
QImage enlargedGrey(const QImage &grey, int width, int height)
{
    QImage larger(width, height, QImage::Format_Grayscale8);
    if (larger.isNull())
        return {};
    const std::vector<EnlargementTap> columns = enlargementTaps(grey.width(), width);
    const std::vector<EnlargementTap> rows = enlargementTaps(grey.height(), height);
    // Each source line is widened once, in 256ths, and serves the two or three output lines
    // between it and its neighbours.
    std::vector<int> upper(static_cast<size_t>(width));
    std::vector<int> lower(static_cast<size_t>(width));
    int upperLine = -1;
    int lowerLine = -1;
    const auto widen = [&](int line, std::vector<int> &into) {
        const uchar *source = grey.constScanLine(line);
        for (int x = 0; x < width; ++x) {
            const EnlargementTap &column = columns[size_t(x)];
            into[size_t(x)] = source[column.first] * 256 +
                              (source[column.second] - source[column.first]) * column.weight;
        }
    };
    for (int y = 0; y < height; ++y) {
        const EnlargementTap &row = rows[size_t(y)];
        if (row.first != upperLine) {
            if (row.first == lowerLine) {
                std::swap(upper, lower);
                upperLine = lowerLine;
            } else {
                widen(row.first, upper);
                upperLine = row.first;
            }
        }
        if (row.second != lowerLine) {
            widen(row.second, lower);
            lowerLine = row.second;
        }
        uchar *out = larger.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int top = upper[size_t(x)];
            out[x] = uchar((top * 256 + (lower[size_t(x)] - top) * row.weight + (1 << 15)) >> 16);
        }
    }
    return larger;
}

// \a image scaled down to the pixel bound when it has more.
QImage withinPixelBound(QImage image)
{
    const double pixels = double(image.width()) * image.height();
    if (pixels <= double(QRBillImageReader::maximumPixels))
        return image;
    const double scale = std::sqrt(double(QRBillImageReader::maximumPixels) / pixels);
    return image.scaled(int(image.width() * scale), int(image.height() * scale),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Reads the current image of \a reader within the pixel bound.
QImage readBounded(QImageReader &reader)
{
    // A page before may have asked for a smaller size.
    reader.setScaledSize(QSize());
    const QSize size = reader.size();
    const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
    if (pixels > QRBillImageReader::maximumPixels) {
        // A photo of many megapixels holds the bill as well at fewer; JPEG decodes straight to
        // the smaller size.
        if (pixels > maximumDecodedPixels && !reader.supportsOption(QImageIOHandler::ScaledSize))
            return {};
        const double scale = std::sqrt(double(QRBillImageReader::maximumPixels) / double(pixels));
        reader.setScaledSize(
            QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale))));
    }
    // The bound of the reader itself covers formats that tell no size before decoding.
    reader.setAllocationLimit(int(maximumDecodedPixels * 4 / (1024 * 1024)) + 1);
    return withinPixelBound(reader.read());
}

} // namespace

QRBillImageReader::QRBillImageReader(std::shared_ptr<const QRCodeDetector> detector)
    : m_detector(detector ? std::move(detector) : std::make_shared<ZXingQRCodeDetector>())
{}

QStringList QRBillImageReader::messages(const QImage &image, QRCodeDetector::Search search) const
{
    if (image.isNull())
        return {};
    return m_detector->messages(image, search);
}

void QRBillImageReader::Result::merge(const Result &other)
{
    for (const QRBill &bill : other.bills)
        if (!bills.contains(bill))
            bills.append(bill);
    for (const QString &code : other.otherCodes)
        if (!otherCodes.contains(code))
            otherCodes.append(code);
}

QRBillImageReader::Result QRBillImageReader::read(const QImage &image) const
{
    if (m_stop.stop_requested())
        return {};
    Result result = sort(messages(image));
    double last = 1;
    for (const double wanted : enlargements) {
        if (!result.bills.isEmpty() || m_stop.stop_requested())
            break;
        const double scale = boundedScale(image.size(), wanted);
        if (scale < last * enlargementStep)
            continue;
        const QImage larger = enlarged(image, scale);
        if (larger.isNull())
            continue;
        last = scale;
        result.merge(sort(messages(larger, QRCodeDetector::Search::enlarged)));
    }
    return result;
}

QRBillImageReader::Result QRBillImageReader::readPDF(const QByteArray &document) const
{
    Result result;
    const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(document);
    if (!pdf || pdf->isLocked())
        return result;
    const int pages = std::min(pdf->numPages(), maximumPages);
    // Poppler asks between the parts of a drawing whether to give it up.
    const auto stopRequested = [](const QVariant &token) {
        return reinterpret_cast<const std::stop_token *>(token.value<quintptr>())->stop_requested();
    };
    const QVariant token = QVariant::fromValue(reinterpret_cast<quintptr>(&m_stop));
    qint64 drawn = 0;
    for (int number = 0; number < pages; ++number) {
        const std::unique_ptr<Poppler::Page> page = pdf->page(number);
        if (!page)
            continue;
        const QSizeF size = page->pageSizeF();
        // A page is drawn anew at the higher resolution rather than enlarged, which keeps a
        // vector code sharp.
        for (const double wanted : {1.0, double(pageEnlargement)}) {
            const double scale = boundedScale(size, wanted, maximumPagePixels);
            if (scale <= 0 || (wanted > 1 && scale <= 1))
                break;
            const qint64 pixels =
                qint64(std::ceil(size.width() * scale)) * qint64(std::ceil(size.height() * scale));
            if (m_stop.stop_requested() || drawn + pixels > maximumDocumentPixels)
                return result;
            drawn += pixels;
            const double resolution = pageResolution * scale;
            const QImage image =
                page->renderToImage(resolution, resolution, -1, -1, -1, -1, Poppler::Page::Rotate0,
                                    nullptr, nullptr, stopRequested, token);
            if (m_stop.stop_requested())
                return result;
            result.merge(sort(messages(image)));
            if (!result.bills.isEmpty())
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
    if (HEIFImageDecoder::isHEIF(data))
        return read(withinPixelBound(HEIFImageDecoder::decode(data, maximumDecodedPixels)));
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    return readPages(reader);
}

QRBillImageReader::Result QRBillImageReader::readPages(QImageReader &reader) const
{
    // Scanners write the pages of a letter into one TIFF; the bill is often on the last.
    const int pages = reader.format() == "tiff" ? std::min(reader.imageCount(), maximumPages) : 1;
    Result result;
    for (int page = 0; page < std::max(pages, 1); ++page) {
        if (m_stop.stop_requested() || (page > 0 && !reader.jumpToImage(page)))
            break;
        result.merge(read(readBounded(reader)));
        if (!result.bills.isEmpty())
            break;
    }
    return result;
}

QImage QRBillImageReader::enlarged(const QImage &image, double scale)
{
    if (image.isNull() || std::min(scale, boundedScale(image.size(), scale)) < minimumEnlargement)
        return {};
    // Smooth scaling turns the soft edges of small modules into clean steps; whole-pixel blocks
    // would keep their uneven widths.
    return enlargedGrey(image.convertToFormat(QImage::Format_Grayscale8),
                        qRound(image.width() * scale), qRound(image.height() * scale));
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
    const QByteArray head = file.peek(1024);
    if (isPDF(head) || HEIFImageDecoder::isHEIF(head))
        return true;
    QImageReader reader(&file);
    return reader.canRead();
}

QImage QRBillImageReader::decodeImage(const QByteArray &data)
{
    if (HEIFImageDecoder::isHEIF(data))
        return withinPixelBound(HEIFImageDecoder::decode(data, maximumDecodedPixels));
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    return readBounded(reader);
}

QStringList QRBillImageReader::lines(const QString &message)
{
    static const QRegularExpression lineBreak(u"\r\n|[\n\v\f\r\u0085\u2028\u2029]"_s);
    return message.split(lineBreak);
}

QRBillImageReader::Result QRBillImageReader::sort(const QStringList &messages)
{
    Result result;
    for (const QString &message : messages) {
        auto bill = QRBill::fromLines(lines(message));
        if (bill) {
            if (!result.bills.contains(*bill))
                result.bills.append(*std::move(bill));
            continue;
        }
        if (!result.otherCodes.contains(message))
            result.otherCodes.append(message);
        // Only the kind of fault: the lines may hold payment data.
        QTextStream out(stdout);
        out << "QR code is no QR bill: " << errorName(bill.error().code);
        if (bill.error().code == QRBill::Error::Code::invalidLength)
            out << " after line " << bill.error().position;
        if (bill.error().code == QRBill::Error::Code::invalidField)
            out << " in line " << static_cast<int>(bill.error().field) + 1;
        out << Qt::endl;
    }
    return result;
}

} // namespace tarnwick
