#include "qrbillimagereader.h"

#include "greyimage.h"
#include "heifimagedecoder.h"
#include "imageenlargement.h"
#include "pdfpagerenderer.h"
#include "qrcoderegions.h"
#include "qrcodedetector.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr double pageResolution = 72.0;
// A patch is enlarged until its modules are about this many pixels wide, which the detector
// reads however blurred; and by no less than this.
constexpr double wantedModuleSize = 4.0;
constexpr double minimumEnlargement = 1.5;
constexpr double maximumEnlargement = 4.0;
// A next enlargement must differ from those tried by this much, or it shows the detector
// nothing new.
constexpr double enlargementStep = 1.25;
// Patches with fewer code-like cells than this are text or grain, not a code of a QR bill,
// which has at least 57 modules a side.
constexpr int minimumRegionWeight = 24;
// The enlarged patches of a picture that are not square together have at most this share of
// its pixels, and at least this many pixels (a thumbnail's code enlarged): a picture without a
// bill costs little more than its first reading.
constexpr double regionPixelShare = 0.25;
constexpr qint64 regionPixelFloor = 250'000;
// A patch whose long side is at most this many times its short one is square, as a code and
// its quiet zone are, also when a photo taken at a slant or a stretched copy has drawn the code
// out; lines of text make long patches.
constexpr double maximumSquareSides = 1.5;
// A PDF page's code-like patch is drawn again so that its modules are about this wide, and at
// least this many times finer than the first drawing.
constexpr double pageModuleSize = 5.0;
constexpr double minimumPageEnlargement = 3.0;
// Formats that cannot decode straight to a smaller size are decoded whole up to this many
// pixels and then scaled down.
constexpr qint64 maximumDecodedPixels = 2 * QRBillImageReader::maximumPixels;

// \a area grown to whole blocks of the detector's binarizer, within \a bounds: enlarged by two
// or three, a patch's blocks then fall where they fall on the whole picture enlarged, and it
// reads as that does.
QRect onDetectorBlocks(const QRect &area, const QRect &bounds)
{
    constexpr int block = 8;
    const int left = area.left() / block * block;
    const int top = area.top() / block * block;
    const int right = (area.right() / block + 1) * block - 1;
    const int bottom = (area.bottom() / block + 1) * block - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom)).intersected(bounds);
}

// True when grey \a image is on the whole darker than middle grey, as a screenshot of a program
// in dark mode is, whose codes are light on dark; a page or a photo of one is light.
bool isMostlyDark(const QImage &image)
{
    // Every eighth line tells as well as all of them, for a small part of a reading's cost.
    qint64 sum = 0;
    qint64 counted = 0;
    for (int y = 0; y < image.height(); y += 8) {
        const uchar *line = image.constScanLine(y);
        // In 32 bits, which the compiler adds many at a time, a stretch that cannot overflow.
        for (int from = 0; from < image.width(); from += 1 << 16) {
            const int to = std::min(image.width(), from + (1 << 16));
            quint32 part = 0;
            for (int x = from; x < to; ++x)
                part += line[x];
            sum += part;
        }
        counted += image.width();
    }
    return sum < 128 * counted;
}

// How far an image of \a size may be scaled up to \a wanted times without passing
// \a maximumPixels; 1 or less when it may not grow at all.
double boundedScale(QSizeF size, double wanted, qint64 maximumPixels)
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

void QRBillImageReader::setSearchTime(std::chrono::milliseconds document,
                                      std::chrono::milliseconds page, Clock clock)
{
    m_documentTime = document;
    m_pageTime = page;
    m_clock = std::move(clock);
}

std::chrono::milliseconds QRBillImageReader::now() const
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

QList<double> QRBillImageReader::enlargementsFor(double moduleSize)
{
    QList<double> factors;
    const auto add = [&factors](double factor) {
        factor = std::clamp(factor, minimumEnlargement, maximumEnlargement);
        for (const double tried : factors)
            if (std::max(factor, tried) < tried * enlargementStep &&
                std::max(factor, tried) < factor * enlargementStep)
                return;
        factors.append(factor);
    };
    // The measure is rough for blurred pictures: the usual enlargements follow.
    add(moduleSize > 0 ? wantedModuleSize / moduleSize : 2.0);
    for (const double factor : {2.0, 3.0, 1.5})
        add(factor);
    return factors;
}

QRBillImageReader::Result QRBillImageReader::read(const QImage &picture) const
{
    if (m_stop.stop_requested())
        return {};
    // In grey once, for the detector and for every later step alike.
    const QImage image = GreyImage::of(picture);
    Result result = sort(messages(image));
    if (!result.bills.isEmpty() || m_stop.stop_requested())
        return result;
    // The detector reads dark modules on light only: a light code on dark, as a program in dark
    // mode shows it, is read from the picture's negative, which only a dark picture gets.
    QImage negative;
    if (isMostlyDark(image)) {
        negative = image.copy();
        negative.invertPixels();
        result.merge(sort(messages(negative)));
        if (!result.bills.isEmpty() || m_stop.stop_requested())
            return result;
    }
    // Only patches that look like codes are enlarged: each first by the factor its modules
    // ask for, then by the others. A square patch is where a code is, and gets every
    // enlargement, each no larger than the picture; other patches (lines of text among them,
    // the most a picture without a bill has) share what a good part of a reading of the whole
    // picture costs, and one too large for what is left is passed over.
    //
    // Each patch is first cut on the detector's blocks from the picture as it came, which reads
    // most often. The other cuts (as found, and from the negative) read some pictures that it
    // does not, and have a share of their own: taken from the first cuts' share, they would
    // leave a code that those read at a later enlargement without it.
    const qint64 picturePixels = qint64(image.width()) * image.height();
    const qint64 budget =
        std::max(regionPixelFloor, qint64(regionPixelShare * double(picturePixels)));
    const qint64 largestEnlargement = std::max(regionPixelFloor, picturePixels);
    struct Patch {
        QImage image;
        QList<double> factors;
        bool square = false;
        // One of the other cuts, with their share.
        bool other = false;
    };
    QList<Patch> patches;
    QList<Patch> otherPatches;
    qsizetype rounds = 0;
    for (const QRCodeRegions::Region &region : QRCodeRegions::find(image, maximumRegions)) {
        if (region.weight < minimumRegionWeight)
            continue;
        const QRect area = region.area;
        const bool square = std::max(area.width(), area.height()) <=
                            maximumSquareSides * std::min(area.width(), area.height());
        const QList<double> factors = enlargementsFor(region.moduleSize);
        // The detector judges each pixel by its neighbourhood, which a patch cuts short: a
        // code's patch is read once more with what surrounds it.
        QList<QRect> crops{area};
        if (square) {
            const QMargins surroundings(area.width() / 4, area.height() / 4, area.width() / 4,
                                        area.height() / 4);
            crops.append(area.marginsAdded(surroundings).intersected(image.rect()));
        }
        for (const QRect &crop : std::as_const(crops)) {
            // Cut on the detector's blocks, a patch enlarged by two or three reads as the whole
            // picture enlarged does; cut as found, it may read where that does not.
            const QRect onBlocks = onDetectorBlocks(crop, image.rect());
            QList<QRect> cuts{onBlocks};
            if (crop != onBlocks)
                cuts.append(crop);
            for (const QRect &cut : std::as_const(cuts)) {
                if (cut == onBlocks)
                    patches.append({image.copy(cut), factors, square, false});
                else
                    otherPatches.append({image.copy(cut), factors, square, true});
                if (!negative.isNull())
                    otherPatches.append({negative.copy(cut), factors, square, true});
            }
        }
        rounds = std::max(rounds, factors.size());
    }
    // In each round the first cuts come before the others.
    patches.append(otherPatches);
    qint64 spent = 0;
    qint64 otherSpent = 0;
    for (qsizetype round = 0; round < rounds; ++round) {
        for (const Patch &patch : std::as_const(patches)) {
            if (round >= patch.factors.size())
                continue;
            const QSize size(qRound(patch.image.width() * patch.factors[round]),
                             qRound(patch.image.height() * patch.factors[round]));
            const qint64 pixels = qint64(size.width()) * size.height();
            qint64 &share = patch.other ? otherSpent : spent;
            if (patch.square ? pixels > largestEnlargement : share + pixels > budget)
                continue;
            if (m_stop.stop_requested())
                return result;
            if (!patch.square)
                share += pixels;
            result.merge(sort(messages(ImageEnlargement::lanczos(patch.image, size),
                                       QRCodeDetector::Search::enlarged)));
            if (!result.bills.isEmpty())
                return result;
        }
    }
    return result;
}

QRBillImageReader::Result QRBillImageReader::readPDF(const QByteArray &document) const
{
    Result result;
    const PDFPageRenderer pdf(document);
    result.locked = pdf.isLocked();
    if (!pdf.isValid())
        return result;
    // Pages past the bound count as unsearched, so that the user hears of them.
    result.pages = pdf.pageCount();
    const int searchable = std::min(result.pages, maximumPages);
    const std::chrono::milliseconds end = now() + m_documentTime;
    // A drawing may take what is left of the document's time, no more; one that the
    // document's end cuts short leaves its page unsearched rather than too much work.
    const auto draw = [&](int number, double resolution, QRectF area, bool &timeUp) {
        const std::chrono::milliseconds left = end - now();
        timeUp = left <= std::chrono::milliseconds(0);
        if (timeUp)
            return PDFPageRenderer::Drawing{{}, PDFPageRenderer::Outcome::stopped};
        PDFPageRenderer::Drawing drawing =
            pdf.render(number, resolution, area, std::min(m_pageTime, left), m_stop);
        timeUp = drawing.outcome == PDFPageRenderer::Outcome::tooMuchWork && left < m_pageTime;
        return drawing;
    };
    for (int number = 0; number < searchable; ++number) {
        if (m_stop.stop_requested() || now() >= end)
            return result;
        const QSizeF size = pdf.pageSize(number);
        const double scale = boundedScale(size, 1.0, maximumPagePixels);
        if (scale <= 0) {
            result.pagesSearched = number + 1;
            continue;
        }
        bool timeUp = false;
        const PDFPageRenderer::Drawing page =
            draw(number, pageResolution * scale, QRectF(), timeUp);
        if (page.outcome == PDFPageRenderer::Outcome::stopped || timeUp)
            return result;
        result.pagesSearched = number + 1;
        if (page.outcome == PDFPageRenderer::Outcome::tooMuchWork) {
            result.pagesTooLong.append(number + 1);
            continue;
        }
        if (page.outcome == PDFPageRenderer::Outcome::failed) {
            result.pagesNotDrawn.append(number + 1);
            continue;
        }
        const qsizetype billsBefore = result.bills.size();
        result.merge(sort(messages(page.image)));
        if (result.bills.size() > billsBefore) {
            tellFound(result, billsBefore, number + 1 < searchable);
            continue;
        }
        // Where the cheap drawing shows a code too small to read, that patch alone is drawn
        // again finer, which keeps a vector code sharp.
        for (const QRCodeRegions::Region &region :
             QRCodeRegions::find(page.image, maximumRegions)) {
            if (region.weight < minimumRegionWeight || m_stop.stop_requested())
                break;
            const QRectF area(region.area.x() / scale, region.area.y() / scale,
                              region.area.width() / scale, region.area.height() / scale);
            const double finer = boundedScale(
                area.size(), std::max(minimumPageEnlargement, pageModuleSize / region.moduleSize),
                maximumPagePixels);
            const PDFPageRenderer::Drawing patch =
                draw(number, pageResolution * finer, area, timeUp);
            if (patch.outcome == PDFPageRenderer::Outcome::stopped || timeUp) {
                // The page was not searched to its end.
                result.pagesSearched = number;
                return result;
            }
            // The code that the cheap drawing hinted at may be a bill: the user hears of the
            // page rather than of no code at all. Its other patches would cost as much again.
            if (patch.outcome == PDFPageRenderer::Outcome::tooMuchWork) {
                result.pagesTooLong.append(number + 1);
                break;
            }
            if (patch.outcome == PDFPageRenderer::Outcome::failed) {
                result.pagesNotDrawn.append(number + 1);
                break;
            }
            result.merge(sort(messages(patch.image)));
            if (result.bills.size() > billsBefore) {
                tellFound(result, billsBefore, number + 1 < searchable);
                break;
            }
        }
    }
    return result;
}

void QRBillImageReader::tellFound(const Result &result, qsizetype first, bool pagesFollow) const
{
    // The bills of the last page come with the result as soon.
    if (m_billFound && pagesFollow)
        for (qsizetype index = first; index < result.bills.size(); ++index)
            m_billFound(result.bills[index]);
}

QRBillImageReader::Result QRBillImageReader::decode(const QByteArray &data) const
{
    if (data.size() > maximumFileSize)
        return {};
    if (isPDF(data)) {
        const PDFPageRenderer pdf(data);
        if (pdf.isLocked() || (pdf.pageCount() > 0 && !pdf.pageSize(0).isEmpty()))
            return readPDF(data);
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
    // Scanners write the pages of a letter into one TIFF; the bill is often on the last, and
    // a pile of letters scanned at once holds one on several pages.
    const int pages = reader.format() == "tiff" ? std::max(reader.imageCount(), 1) : 1;
    const int searchable = std::min(pages, maximumPages);
    Result result;
    result.pages = pages;
    for (int page = 0; page < searchable; ++page) {
        if (m_stop.stop_requested() || (page > 0 && !reader.jumpToImage(page)))
            break;
        const qsizetype billsBefore = result.bills.size();
        result.merge(read(readBounded(reader)));
        result.pagesSearched = page + 1;
        tellFound(result, billsBefore, page + 1 < searchable);
    }
    return result;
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
