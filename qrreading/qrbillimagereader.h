#pragma once

#include "qrcodedetector.h"

#include <rules/qrbill.h>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

class QImageReader;

namespace tarnwick {

/// Reads the QR bills of an image or PDF file. Safe to use off the main thread; files come
/// from outside, so their size, their pixels and their pages are bounded.
///
/// A page often carries other codes beside the bill (a link to the sender's web site, a parcel
/// label), so every step that might still find the bill is taken until one is found: all codes
/// of the image, then the patches that look like codes too small to read, enlarged; for a PDF
/// page after page, each drawn cheaply first and drawn again finer only where such a patch is.
/// A picture may hold more than one bill; each is kept, once.
class QRBillImageReader {
public:
    /// What reading found: the bills, and the codes that were none.
    struct Result {
        /// Every distinct bill, in the order found.
        QList<QRBill> bills;
        /// The text of every other code, each once: what the user is told about when there
        /// is no bill.
        QStringList otherCodes;
        /// The pages of the file, and how many of them were searched from the first: fewer
        /// when the time to search a document ran out or the reading was stopped.
        int pages = 0;
        int pagesSearched = 0;
        /// The pages (from 1) given up because drawing them, or drawing a patch of them finer,
        /// took longer than a drawing may.
        QList<int> pagesTooLong;
        /// The pages (from 1) that could not be drawn, or a patch of them not drawn finer: the
        /// library failed or crashed.
        QList<int> pagesNotDrawn;
        /// The file is a PDF locked by a password: none of its pages could be read.
        bool locked = false;

        bool foundCode() const { return !bills.isEmpty() || !otherCodes.isEmpty(); }
        /// True when pages were left unsearched, skipped or could not be drawn: more bills may
        /// be on them.
        bool leftPages() const
        {
            return pagesSearched < pages || !pagesTooLong.isEmpty() || !pagesNotDrawn.isEmpty();
        }
        /// True when pages were left unsearched without a bill found: the user is told.
        bool searchedPartly() const { return bills.isEmpty() && leftPages(); }
        /// Adds the bills and codes of \a other that are new.
        void merge(const Result &other);

        friend bool operator==(const Result &, const Result &) = default;
    };

    /// Files larger than this are refused before they are read.
    static constexpr qint64 maximumFileSize = 50 * 1024 * 1024;
    /// No image is read or rendered with more pixels than this; larger photos are scaled down.
    static constexpr qint64 maximumPixels = 40'000'000;
    /// Pages of a PDF or a TIFF past this one are not read.
    static constexpr int maximumPages = 1000;
    /// No page of a PDF is drawn with more pixels than this.
    static constexpr qint64 maximumPagePixels = 10'000'000;
    /// How long the pages of one document are searched, all together, before the search ends
    /// and the user is told how far it came.
    static constexpr std::chrono::milliseconds documentSearchTime{30'000};
    /// How long one drawing of a page may take before it is given up as too much work; no
    /// longer than what is left of the document's time.
    static constexpr std::chrono::milliseconds pageDrawingTime{5'000};
    /// Code-like patches past the most telling ones are not enlarged.
    static constexpr int maximumRegions = 4;

    /// The clock of the search time: only differences between two readings mean anything.
    using Clock = std::function<std::chrono::milliseconds()>;
    /// Told of each new bill of a document as soon as its page has given it, on the reading's
    /// thread, while the search goes on.
    using BillFound = std::function<void(const QRBill &bill)>;

    /// With no detector, the one of the application.
    explicit QRBillImageReader(std::shared_ptr<const QRCodeDetector> detector = {});

    /// Once \a stop is requested, reading ends at the next page, picture or drawing with what
    /// it found so far; a PDF page being drawn is given up.
    void setStopToken(std::stop_token stop) { m_stop = std::move(stop); }
    /// The time the pages of a document are searched, on \a clock (a steady clock without
    /// one), and the time one drawing of a page may take.
    void setSearchTime(std::chrono::milliseconds document, std::chrono::milliseconds page,
                       Clock clock = {});
    /// Runs \a found with each new bill of a PDF or of a file of pages as its page gives it,
    /// before the next page is searched: the first bill of a long letter need not wait for
    /// the last page. The bills of the last page searched come with the result only, which
    /// holds every bill.
    void setBillFound(BillFound found) { m_billFound = std::move(found); }

    /// The QR messages of \a image at its own size, searched as \a search says.
    QStringList messages(const QImage &image,
                         QRCodeDetector::Search search = QRCodeDetector::Search::asItCame) const;
    /// The bills among all codes of \a image, and of its negative when it is dark on the whole
    /// (a light code on dark); when there is none, those of the patches that look like codes too
    /// small to read, each enlarged smoothly after the size of its modules.
    Result read(const QImage &image) const;
    /// The bills of the PDF \a document: its pages in order, each drawn at 72 dpi, and the
    /// patches of a page without a bill that look like codes too small to read there drawn
    /// again at a resolution that makes them readable; every page is searched, for a letter may
    /// carry several bills, unless the search time is up first, the drawing in progress
    /// included.
    Result readPDF(const QByteArray &document) const;
    /// The bills of the file's \a data: a PDF when it reads as one with a page of some size (or
    /// is locked by a password), a HEIF photo, or an image, every page of a multi-page TIFF in
    /// order.
    Result decode(const QByteArray &data) const;

    /// The factors by which a patch whose modules are \a moduleSize pixels wide is enlarged,
    /// in the order tried: first the one that makes its modules about four pixels wide.
    static QList<double> enlargementsFor(double moduleSize);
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
    std::chrono::milliseconds now() const;
    /// Tells of the bills of \a result from \a first on when \a pagesFollow.
    void tellFound(const Result &result, qsizetype first, bool pagesFollow) const;

    std::shared_ptr<const QRCodeDetector> m_detector;
    std::stop_token m_stop;
    std::chrono::milliseconds m_documentTime = documentSearchTime;
    std::chrono::milliseconds m_pageTime = pageDrawingTime;
    Clock m_clock;
    BillFound m_billFound;
};

} // namespace tarnwick
