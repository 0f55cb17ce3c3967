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
class QRBillImageReader {
public:
    /// Files larger than this are refused before they are read.
    static constexpr qint64 maximumFileSize = 50 * 1024 * 1024;
    /// No image is decoded or rendered with more pixels than this.
    static constexpr qint64 maximumPixels = 40'000'000;
    /// Pages of a PDF past this one are not read.
    static constexpr int maximumPages = 100;

    /// With no detector, the one of the application.
    explicit QRBillImageReader(std::shared_ptr<const QRCodeDetector> detector = {});

    /// The QR messages of \a image; when there are none and \a enlarge is set, those of the image
    /// at three times its width and height (less when that would pass `maximumPixels`).
    QStringList messages(const QImage &image, bool enlarge) const;
    /// The QR messages of every page of the PDF \a document in page order, each page rendered at
    /// 72 dpi and, when that gives none, once more at three times the resolution.
    QStringList messagesInPDF(const QByteArray &document) const;
    /// The first bill of the file's \a data: a PDF when it reads as one with a page of some size,
    /// else an image; nothing when neither holds a valid bill.
    std::optional<QRBill> decodeFile(const QByteArray &data) const;

    /// True when \a data looks like a PDF document.
    static bool isPDF(const QByteArray &data);
    /// True when the file at \a path can be read as an image or a PDF.
    static bool canRead(const QString &path);
    /// The image of \a data, null when it is none or too large.
    static QImage readImage(const QByteArray &data);

    /// \a message split at every line break (a CR LF pair one break), empty lines kept.
    static QStringList lines(const QString &message);
    /// The first of \a messages that parses as a bill; the error of each other one is printed
    /// without its content.
    static std::optional<QRBill> firstQRBill(const QStringList &messages);

private:
    std::shared_ptr<const QRCodeDetector> m_detector;
};

} // namespace tarnwick
