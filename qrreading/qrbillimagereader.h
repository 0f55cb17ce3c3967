#pragma once

#include "qrcodedetector.h"

#include <rules/qrbill.h>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>

#include <memory>
#include <stop_token>

class QImageReader;

namespace tarnwick {

/// Reads the QR bills of an image or PDF file. Safe to use off the main thread; files come
/// from outside, so their size, their pixels and their pages are bounded.
///
/// A page often carries other codes beside the bill (a link to the sender's web site, a parcel
/// label), so every step that might still find the bill is taken until one is found: all codes
/// of the image, then the image enlarged, then, for a PDF, the page drawn at a higher
/// resolution, page after page. A picture may hold more than one bill; each is kept, once.
class QRBillImageReader {
public:
    /// What reading found: the bills, and the codes that were none.
    struct Result {
        /// Every distinct bill, in the order found.
        QList<QRBill> bills;
        /// The text of every other code, each once: what the user is told about when there
        /// is no bill.
        QStringList otherCodes;

        bool foundCode() const { return !bills.isEmpty() || !otherCodes.isEmpty(); }
        /// Adds the bills and codes of \a other that are new.
        void merge(const Result &other);

        friend bool operator==(const Result &, const Result &) = default;
    };

    /// Files larger than this are refused before they are read.
    static constexpr qint64 maximumFileSize = 50 * 1024 * 1024;
    /// No image is read or rendered with more pixels than this; larger photos are scaled down.
    static constexpr qint64 maximumPixels = 40'000'000;
    /// Pages of a PDF or a TIFF past this one are not read.
    static constexpr int maximumPages = 100;
    /// No page of a PDF is drawn with more pixels than this: an A4 page at three times its
    /// resolution has under half as many, and a page as large as a wall holds no bill that a
    /// smaller drawing would not show.
    static constexpr qint64 maximumPagePixels = 10'000'000;
    /// All drawings of one PDF together have at most this many pixels; the pages after are not
    /// read, so that a file of many large pages cannot keep the reader busy for minutes.
    static constexpr qint64 maximumDocumentPixels = 100'000'000;
    /// The enlargements tried, one after the other, when a picture at its own size gives no
    /// bill. The detector finds modules of three pixels and more; a messenger's copy of a phone
    /// photo, or a small copy of a bill, has codes of one and a half to two pixels a module,
    /// whatever the picture's size. Each is bounded by `maximumPixels`; one that would grow the
    /// picture by less than a quarter more than the one before is left out.
    static constexpr double enlargements[] = {2.0, 3.0};

    /// With no detector, the one of the application.
    explicit QRBillImageReader(std::shared_ptr<const QRCodeDetector> detector = {});

    /// Once \a stop is requested, reading ends at the next page, picture or drawing with what
    /// it found so far; a PDF page being drawn is given up.
    void setStopToken(std::stop_token stop) { m_stop = std::move(stop); }

    /// The QR messages of \a image at its own size, searched as \a search says.
    QStringList messages(const QImage &image,
                         QRCodeDetector::Search search = QRCodeDetector::Search::asItCame) const;
    /// The bills among all codes of \a image; when there is none, those of the image enlarged
    /// smoothly (see `enlargements`).
    Result read(const QImage &image) const;
    /// The bills of the PDF \a document: its pages in order, each drawn at 72 dpi and, when
    /// that gives no bill, at three times the resolution, within `maximumPagePixels`; reading
    /// stops at the first page with a bill, or where the drawings would pass
    /// `maximumDocumentPixels`.
    Result readPDF(const QByteArray &document) const;
    /// The bills of the file's \a data: a PDF when it reads as one with a page of some size, a
    /// HEIF photo, or an image, every page of a multi-page TIFF in order up to the first with a
    /// bill.
    Result decode(const QByteArray &data) const;

    /// \a image enlarged smoothly by \a scale, in grey; a null image when the pixel bound
    /// leaves less than half again as much.
    static QImage enlarged(const QImage &image, double scale);
    /// True when \a data looks like a PDF document.
    static bool isPDF(const QByteArray &data);
    /// True when the file at \a path can be read as an image or a PDF.
    static bool canRead(const QString &path);
    /// The image of \a data (its first page), scaled down to `maximumPixels` when it has more;
    /// null when it is none or too large even to scale down.
    static QImage decodeImage(const QByteArray &data);

    /// \a message split at every line break (a CR LF pair one break), empty lines kept.
    static QStringList lines(const QString &message);
    /// The distinct bills among \a messages and the other codes; the error of each code that
    /// is no bill is printed without its content.
    static Result sort(const QStringList &messages);

private:
    Result readPages(QImageReader &reader) const;

    std::shared_ptr<const QRCodeDetector> m_detector;
    std::stop_token m_stop;
};

} // namespace tarnwick
