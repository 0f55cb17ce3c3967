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

/// Draws the pages of a PDF in a process of its own that is ended when a drawing's time is up.
/// A page can be made to keep the PDF library busy for minutes from a few kilobytes (drawings
/// that draw each other many times over), and the library asks whether to give up too seldom
/// to bound that; a crash inside it ends only the drawing, not the program.
///
/// The process draws one page after the other of the document, keeping the fonts and what else
/// the library has loaded: a process started for every page spent twenty times the drawing
/// itself setting that up again. One that is ended, or ends, is started anew for the next
/// drawing. Not to be shared between threads.
class PDFPageRenderer {
public:
    /// How a drawing ended.
    enum class Outcome {
        drawn,
        /// The page needed more time than it was given and was given up.
        tooMuchWork,
        /// The library could not draw the page, or its process ended (crashed) without a
        /// picture.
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
    /// Ends the drawing process.
    ~PDFPageRenderer();
    PDFPageRenderer(const PDFPageRenderer &) = delete;
    PDFPageRenderer &operator=(const PDFPageRenderer &) = delete;

    bool isValid() const { return m_document != nullptr; }
    /// True when the document is a PDF that a password locks: it is not valid then.
    bool isLocked() const { return m_locked; }
    int pageCount() const;
    /// The size of page \a page (from 0) in points; empty when it has none.
    QSizeF pageSize(int page) const;

    /// The part \a area of page \a page (in points; the whole page when it is null) drawn in grey
    /// at \a resolution dots per inch, within \a limit; given up at once when \a stop is
    /// requested.
    Drawing render(int page, double resolution, QRectF area, std::chrono::milliseconds limit,
                   const std::stop_token &stop) const;

private:
    /// Starts the drawing process unless it runs; false when it cannot be started.
    bool startDrawing() const;
    void endDrawing() const;

    std::unique_ptr<Poppler::Document> m_document;
    bool m_locked = false;
    /// The drawing process and this side's end of the connection to it; -1 when none runs.
    mutable int m_drawing = -1;
    mutable int m_connection = -1;
};

} // namespace tarnwick
