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

QStringList QRBillImageReader::messages(const QImage &image, bool enlarge) const
{
    if (image.isNull())
        return {};
    QStringList found = m_detector->messages(image);
    if (!found.isEmpty() || !enlarge)
        return found;
    const double scale = boundedScale(image.size(), enlargement);
    if (scale <= 1)
        return found;
    // Small codes have modules of a pixel or two, too few for the detector; whole-pixel blocks
    // keep their edges sharp.
    const QImage enlarged = image.scaled(int(image.width() * scale), int(image.height() * scale),
                                         Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return messages(enlarged, false);
}

QStringList QRBillImageReader::messagesInPDF(const QByteArray &document) const
{
    const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(document);
    if (!pdf || pdf->isLocked())
        return {};
    QStringList found;
    const int pages = std::min(pdf->numPages(), maximumPages);
    for (int number = 0; number < pages; ++number) {
        const std::unique_ptr<Poppler::Page> page = pdf->page(number);
        if (!page)
            continue;
        const QSizeF size = page->pageSizeF();
        // A page is drawn anew at the higher resolution rather than scaled, which keeps a
        // vector code sharp.
        const auto render = [&](double wanted) {
            const double scale = boundedScale(size, wanted);
            if (scale <= 0)
                return QImage();
            return page->renderToImage(pageResolution * scale, pageResolution * scale);
        };
        QStringList pageMessages = m_detector->messages(render(1));
        if (pageMessages.isEmpty() && boundedScale(size, enlargement) > 1)
            pageMessages = m_detector->messages(render(enlargement));
        found += pageMessages;
    }
    return found;
}

std::optional<QRBill> QRBillImageReader::decodeFile(const QByteArray &data) const
{
    if (data.size() > maximumFileSize)
        return std::nullopt;
    if (isPDF(data)) {
        const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(data);
        if (pdf && pdf->numPages() > 0) {
            const std::unique_ptr<Poppler::Page> first = pdf->page(0);
            if (first && !first->pageSizeF().isEmpty())
                return firstQRBill(messagesInPDF(data));
        }
    }
    return firstQRBill(messages(readImage(data), true));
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

QImage QRBillImageReader::readImage(const QByteArray &data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > maximumPixels)
        return {};
    // The bound of the reader itself covers formats that tell no size before decoding.
    reader.setAllocationLimit(int(maximumPixels * 4 / (1024 * 1024)) + 1);
    return reader.read();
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
