#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <chrono>
#include <memory>
#include <stop_token>

namespace Poppler {
class Document;
}

namespace tarnwick {

/// Draws the pages of a PDF, each drawing in a process of its own that is ended when its time
/// is up. A page can be made to keep the PDF library busy for minutes from a few kilobytes
/// (drawings that draw each other many times over), and the library asks whether to give up
/// too seldom to bound that; a crash inside it ends only the drawing, not the program.
class PDFPageRenderer {
public:
    /// How a drawing ended.
    enum class Outcome {
        drawn,
        /// The page needed more time than it was given and was given up.
        tooMuchWork,
        /// The library could not draw the page, or its process ended without a picture.
        failed,
        /// The reading was stopped.
        stopped,
    };

    struct Drawing {
        QImage image;
        Outcome outcome = Outcome::failed;
    };

    /// \a document as loaded by the PDF library; invalid when it is none or locked.
    explicit PDFPageRenderer(const QByteArray &document);
    ~PDFPageRenderer();

    bool isValid() const { return m_document != nullptr; }
    int pageCount() const;
    /// The size of page \a page (from 0) in points; empty when it has none.
    QSizeF pageSize(int page) const;

    /// The part \a area of page \a page (in points; the whole page when it is null) drawn in grey
    /// at \a resolution dots per inch, within \a limit; given up at once when \a stop is
    /// requested.
    Drawing render(int page, double resolution, QRectF area, std::chrono::milliseconds limit,
                   const std::stop_token &stop) const;

private:
    std::unique_ptr<Poppler::Document> m_document;
};

} // namespace tarnwick
