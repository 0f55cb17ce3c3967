#pragma once

#include <rules/qrbill.h>

#include <QByteArray>
#include <QImage>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarnwick {

class QRCodeDetector;

/// Reads the first QR bill of an image or PDF file. Safe to use off the main thread; files come
/// from outside, so their size, their pixels and their pages are bounded.
///
/// A page often carries other codes beside the bill (a link to the sender's web site, a parcel
/// label), so every step that might still find the bill is taken until one is found: all codes
/// of the image, then the image enlarged, then, for a PDF, the page drawn at a higher
/// resolution, page after page.
class QRBillImageReader {
public:
    /// What reading found: the first bill, and whether any QR code turned up on the way.
    struct Result {
        std::optional<QRBill> bill;
        bool foundCode = false;

        friend bool operator==(const Result &, const Result &) = default;
    };

    /// Files larger than this are refused before they are read.
    static constexpr qint64 maximumFileSize = 50 * 1024 * 1024;
    /// No image is read or rendered with more pixels than this; larger photos are scaled down.
    static constexpr qint64 maximumPixels = 40'000'000;
    /// Pages of a PDF past this one are not read.
    static constexpr int maximumPages = 100;
    /// An image is enlarged, by one and a half to three times, towards a shorter side of this
    /// many pixels; an image that would grow by less is not. A bill's code covers a fifth of an
    /// A4 page's width, so from 800 pixels on even a dense code has modules of two pixels,
    /// which the detector reads; enlarging such images would cost several decodes for nothing.
    static constexpr int enlargedShorterSide = 1200;

    /// With no detector, the one of the application.
    explicit QRBillImageReader(std::shared_ptr<const QRCodeDetector> detector = {});

    /// The QR messages of \a image at its own size.
    QStringList messages(const QImage &image) const;
    /// The first bill among all codes of \a image; when there is none, the first among those of
    /// the image enlarged smoothly (see `enlargedShorterSide`).
    Result read(const QImage &image) const;
    /// The first bill of the PDF \a document: its pages in order, each drawn at 72 dpi and, when
    /// that gives no bill, at three times the resolution; reading stops at the first page with a
    /// bill.
    Result readPDF(const QByteArray &document) const;
    /// The first bill of the file's \a data: a PDF when it reads as one with a page of some
    /// size, else an image.
    Result decode(const QByteArray &data) const;

    /// \a image enlarged smoothly as `read` does; a null image when it is large enough already.
    static QImage enlarged(const QImage &image);
    /// True when \a data looks like a PDF document.
    static bool isPDF(const QByteArray &data);
    /// True when the file at \a path can be read as an image or a PDF.
    static bool canRead(const QString &path);
    /// The image of \a data, scaled down to `maximumPixels` when it has more; null when it is
    /// none or too large even to scale down.
    static QImage decodeImage(const QByteArray &data);

    /// \a message split at every line break (a CR LF pair one break), empty lines kept.
    static QStringList lines(const QString &message);
    /// The first of \a messages that parses as a bill; the error of each other one is printed
    /// without its content.
    static std::optional<QRBill> firstQRBill(const QStringList &messages);

private:
    std::shared_ptr<const QRCodeDetector> m_detector;
};

} // namespace tarnwick
