#include "pdfpagerenderer.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// How often the waiting side looks whether the reading was stopped.
constexpr std::chrono::milliseconds pdfStopPoll{25};

bool writeAll(int descriptor, const void *data, size_t size)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

// What the program asks of the drawing process: a page, or a part of one, at a resolution.
struct DrawingRequest {
    int page = 0;
    double resolution = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

bool readRequest(int descriptor, DrawingRequest &request)
{
    auto *into = reinterpret_cast<char *>(&request);
    size_t size = sizeof(request);
    while (size > 0) {
        const ssize_t got = ::read(descriptor, into, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        size -= size_t(got);
    }
    return true;
}

// The descriptor the drawing process keeps its end of the connection under.
constexpr int drawingConnection = 3;

// Makes the new drawing process depend on nothing of the program's but its connection: it dies
// with the program (a drawing past its time would otherwise run on for minutes, unseen), and it
// keeps none of the program's other descriptors open, such as the listening socket that a
// second start takes for the running program.
void detachDrawing(pid_t program, int descriptor)
{
    // Asked for before the check, so that a program that died in between is noticed either way.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != program)
        ::_exit(1);
    if (descriptor != drawingConnection) {
        if (::dup2(descriptor, drawingConnection) < 0)
            ::_exit(1);
        ::close(descriptor);
    }
    if (::close_range(drawingConnection + 1, ~0U, 0) != 0) {
        // Kernels before 5.9 have no close_range.
        const long last = std::min(::sysconf(_SC_OPEN_MAX), 1L << 16);
        for (long open = drawingConnection + 1; open < last; ++open)
            ::close(int(open));
    }
}

// The drawing's side: draws each page asked for and sends its picture in grey, until the
// program closes its end; ends without running anything of the program's own shutdown.
[[noreturn]] void drawInChild(Poppler::Document &document, pid_t program, int connection)
{
    detachDrawing(program, connection);
    const int descriptor = drawingConnection;
    DrawingRequest request;
    while (readRequest(descriptor, request)) {
        const std::unique_ptr<Poppler::Page> page = document.page(request.page);
        QImage image;
        const double resolution = request.resolution;
        if (page) {
            const double scale = resolution / 72.0;
            const QRectF area(request.x, request.y, request.width, request.height);
            if (area.isNull())
                image = page->renderToImage(resolution, resolution);
            else
                image = page->renderToImage(
                    resolution, resolution, int(area.x() * scale), int(area.y() * scale),
                    int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale)));
        }
        // A page the library cannot draw is told as one of no size.
        const qint32 width = image.isNull() ? 0 : image.width();
        const qint32 height = image.isNull() ? 0 : image.height();
        // Qt's conversions may hand work to threads that this process does not have: the grey
        // is taken here, pixel by pixel, and sent in one piece, which spares the waiting side a
        // wake-up for every line.
        std::vector<uchar> grey(sizeof(qint32) * 2 + size_t(width) * size_t(height));
        std::memcpy(grey.data(), &width, sizeof(width));
        std::memcpy(grey.data() + sizeof(width), &height, sizeof(height));
        uchar *out = grey.data() + sizeof(qint32) * 2;
        const bool wide = image.depth() == 32;
        for (int y = 0; y < height; ++y) {
            const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < width; ++x)
                *out++ = uchar(wide ? qGray(pixels[x]) : qGray(image.pixel(x, y)));
        }
        if (!writeAll(descriptor, grey.data(), grey.size()))
            ::_exit(1);
    }
    ::_exit(0);
}

// Reads \a size bytes into \a into, giving up at \a deadline or when \a stop is requested.
PDFPageRenderer::Outcome readAll(int descriptor, char *into, size_t size,
                                 std::chrono::steady_clock::time_point deadline,
                                 const std::stop_token &stop)
{
    while (size > 0) {
        if (stop.stop_requested())
            return PDFPageRenderer::Outcome::stopped;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return PDFPageRenderer::Outcome::tooMuchWork;
        pollfd waiting{descriptor, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(std::min(left, pdfStopPoll).count()));
        if (ready < 0 && errno != EINTR)
            return PDFPageRenderer::Outcome::failed;
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(descriptor, into, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return PDFPageRenderer::Outcome::failed;
        into += got;
        size -= size_t(got);
    }
    return PDFPageRenderer::Outcome::drawn;
}

// Sets up, once in this process, what every drawing needs (the library's settings, the fonts
// of the system), so that each drawing's process finds it ready instead of setting it up
// anew. The page drawn for it is the program's own.
void preparePDFDrawing()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        static const char page[] =
            "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
            "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents 4 0 R "
            "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
            ">> >> >> endobj\n"
            "4 0 obj << /Length 31 >> stream\nBT /F1 9 Tf 9 9 Td (Aa1) Tj ET\nendstream endobj\n"
            "trailer << /Root 1 0 R >>\n%%EOF\n";
        const std::unique_ptr<Poppler::Document> document =
            Poppler::Document::loadFromData(QByteArray(page));
        if (!document)
            return;
        if (const std::unique_ptr<Poppler::Page> first = document->page(0))
            first->renderToImage(36, 36);
    });
}

} // namespace

PDFPageRenderer::PDFPageRenderer(const QByteArray &document)
    : m_document(Poppler::Document::loadFromData(document))
{
    preparePDFDrawing();
    // A document locked by a password has no pages to draw until it is given; it is told as
    // such rather than as one without a code.
    if (m_document && m_document->isLocked()) {
        m_locked = true;
        m_document.reset();
    }
    if (m_document) {
        m_document->setRenderHint(Poppler::Document::Antialiasing);
        m_document->setRenderHint(Poppler::Document::TextAntialiasing);
    }
}

PDFPageRenderer::~PDFPageRenderer()
{
    endDrawing();
}

bool PDFPageRenderer::startDrawing() const
{
    if (m_drawing >= 0)
        return true;
    std::array<int, 2> ends{-1, -1};
    // A socket rather than pipes: the program's side sends without being killed by a signal
    // when the drawing process has ended.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0)
        return false;
    // A larger buffer takes a page in fewer turns.
    const int buffer = 1 << 20;
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
    ::setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    // The drawing process dies with the thread that starts it, which is the reading's own and
    // lives as long as this renderer.
    const pid_t program = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    if (child == 0) {
        ::close(ends[0]);
        drawInChild(*m_document, program, ends[1]);
    }
    ::close(ends[1]);
    m_drawing = child;
    m_connection = ends[0];
    return true;
}

void PDFPageRenderer::endDrawing() const
{
    if (m_drawing < 0)
        return;
    ::close(m_connection);
    // A drawing process past its time is killed; one waiting for the next page is too, rather
    // than waited for.
    ::kill(m_drawing, SIGKILL);
    int status = 0;
    while (::waitpid(m_drawing, &status, 0) < 0 && errno == EINTR) {
    }
    m_drawing = -1;
    m_connection = -1;
}

int PDFPageRenderer::pageCount() const
{
    return m_document ? m_document->numPages() : 0;
}

QSizeF PDFPageRenderer::pageSize(int page) const
{
    if (!m_document)
        return {};
    const std::unique_ptr<Poppler::Page> found = m_document->page(page);
    return found ? found->pageSizeF() : QSizeF();
}

PDFPageRenderer::Drawing PDFPageRenderer::render(int page, double resolution, QRectF area,
                                                 std::chrono::milliseconds limit,
                                                 const std::stop_token &stop) const
{
    if (!m_document)
        return {};
    if (stop.stop_requested())
        return {{}, Outcome::stopped};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (!startDrawing())
        return {};
    const DrawingRequest request{page, resolution, area.x(), area.y(), area.width(), area.height()};
    if (::send(m_connection, &request, sizeof(request), MSG_NOSIGNAL) != ssize_t(sizeof(request))) {
        endDrawing();
        return {};
    }

    Drawing drawing;
    std::array<qint32, 2> size{0, 0};
    drawing.outcome =
        readAll(m_connection, reinterpret_cast<char *>(size.data()), sizeof(size), deadline, stop);
    // The size comes from the program's own drawing, but a broken one must not allocate
    // without bound.
    const bool drawn = drawing.outcome == Outcome::drawn;
    if (drawn && (size[0] < 0 || size[1] < 0 || qint64(size[0]) * size[1] > 200'000'000))
        drawing.outcome = Outcome::failed;
    if (drawn && drawing.outcome == Outcome::drawn && (size[0] == 0 || size[1] == 0))
        // The library could not draw the page; the process waits for the next.
        return {{}, Outcome::failed};
    if (drawing.outcome == Outcome::drawn) {
        std::vector<char> grey(static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]));
        drawing.outcome = readAll(m_connection, grey.data(), grey.size(), deadline, stop);
        if (drawing.outcome == Outcome::drawn) {
            drawing.image = QImage(size[0], size[1], QImage::Format_Grayscale8);
            for (int y = 0; y < size[1]; ++y)
                std::memcpy(drawing.image.scanLine(y), grey.data() + size_t(y) * size_t(size[0]),
                            size_t(size[0]));
        }
    }
    // A drawing given up leaves the process busy or its answer half read: it is ended.
    if (drawing.outcome != Outcome::drawn) {
        drawing.image = QImage();
        endDrawing();
    }
    return drawing;
}

} // namespace tarnwick
