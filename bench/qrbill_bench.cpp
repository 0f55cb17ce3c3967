// The QR-bill reader that the payment window runs on a dropped file, beside bare zxing-cpp on
// the same bytes in one run, and the search of long letters whose bill is on their first or
// their last page, with what drawing their pages costs.

#include <qrreading/qrbillimagereader.h>

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSysInfo>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString billPayload()
{
    return QStringList{u"SPC"_s,
                       u"0200"_s,
                       u"1"_s,
                       u"CH4431999123000889012"_s,
                       u"S"_s,
                       u"Robert Schneider AG"_s,
                       u"Rue du Lac"_s,
                       u"1268"_s,
                       u"2501"_s,
                       u"Biel"_s,
                       u"CH"_s,
                       u""_s,
                       u""_s,
                       u""_s,
                       u""_s,
                       u""_s,
                       u""_s,
                       u""_s,
                       u"1949.75"_s,
                       u"CHF"_s,
                       u"S"_s,
                       u"Pia-Maria Rutschmann-Schnyder"_s,
                       u"Grosse Marktgasse"_s,
                       u"28"_s,
                       u"9400"_s,
                       u"Rorschach"_s,
                       u"CH"_s,
                       u"QRR"_s,
                       u"210000000003139471430009017"_s,
                       u"Order of 15 June 2020"_s,
                       u"EPD"_s,
                       u"//S1/10/10201409/11/200701/20/140.000-53/30/102673831"_s}
        .join(u'\n');
}

// An invoice page of A4 at \a dpi: lines of text and a table, no code.
QImage invoicePage(int dpi)
{
    const QSize size = QPageSize(QPageSize::A4).sizePixels(dpi);
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(dpi / 7);
    painter.setFont(font);
    const int line = dpi / 5;
    for (int row = 0; row < 40; ++row) {
        const int y = dpi + row * line;
        painter.drawText(
            dpi, y,
            u"Position %1   Consulting services, March 2026   %2.50 CHF"_s.arg(row + 1).arg(
                row * 37 % 900));
        if (row % 5 == 0)
            painter.drawLine(dpi, y + line / 4, size.width() - dpi, y + line / 4);
    }
    return page;
}

// A PDF of \a pages A4 pages of text; page \a billPage (from 1) carries the bill's code as a
// vector drawing.
QByteArray longInvoice(int pages, int billPage)
{
    const ZXing::BitMatrix code = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                      .setEncoding(ZXing::CharacterSet::UTF8)
                                      .setMargin(0)
                                      .encode(billPayload().toStdWString(), 0, 0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        for (int row = 0; row < 40; ++row)
            painter.drawText(300, 300 + row * 60, u"Page %1, position %2"_s.arg(page + 1).arg(row));
        if (page != billPage - 1)
            continue;
        const double module = 46.0 / 25.4 * 300 / code.width();
        for (int y = 0; y < code.height(); ++y)
            for (int x = 0; x < code.width(); ++x)
                if (code.get(x, y))
                    painter.fillRect(QRectF(800 + x * module, 2600 + y * module, module, module),
                                     Qt::black);
    }
    painter.end();
    return bytes;
}

// The processor time of the calling thread, in seconds: what a thread spends, not what it
// waits, which keeps a loaded machine's figures near an idle one's.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A photo of \a size of an invoice page on a desk, as a phone stores it: lines of text, light
// from one side, grain and JPEG; with \a module, the bill's code with modules that wide.
QByteArray photo(QSize size, double module, int quality)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(120, 110, 100));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet(size.width() * 0.06, size.height() * 0.04, size.width() * 0.88,
                       size.height() * 0.92);
    painter.fillRect(sheet, QColor(240, 238, 230));
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(std::max(6, size.width() / 90));
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    const int line = font.pixelSize() * 2;
    for (int y = int(sheet.top()) + line; y < sheet.center().y(); y += line)
        painter.drawText(
            int(sheet.left()) + line, y,
            u"Pos. %1  Beratung und Unterstuetzung, Maerz 2026   %2.50 CHF"_s.arg(y / line).arg(
                y % 900));
    if (module > 0) {
        const ZXing::BitMatrix code = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                          .setEncoding(ZXing::CharacterSet::UTF8)
                                          .setMargin(0)
                                          .encode(billPayload().toStdWString(), 0, 0);
        const QPointF origin(sheet.left() + sheet.width() * 0.3, sheet.center().y() + line);
        painter.fillRect(QRectF(origin - QPointF(4 * module, 4 * module),
                                QSizeF(code.width() + 8, code.height() + 8) * module),
                         Qt::white);
        for (int y = 0; y < code.height(); ++y)
            for (int x = 0; x < code.width(); ++x)
                if (code.get(x, y))
                    painter.fillRect(
                        QRectF(origin.x() + x * module, origin.y() + y * module, module, module),
                        QColor(30, 30, 30));
    }
    painter.end();
    QRandomGenerator random(7);
    for (int y = 0; y < picture.height(); ++y) {
        auto *pixels = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const double light = 0.8 + 0.2 * x / picture.width();
            const int grey =
                std::clamp(int(qGray(pixels[x]) * light) + int(random.bounded(17)) - 8, 0, 255);
            pixels[x] = qRgb(grey, grey, std::max(0, grey - 6));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", quality);
    return bytes;
}

// A scanner's A4 page at \a dpi as PNG; with a bill, its code 46 mm wide.
QByteArray scan(int dpi, bool bill)
{
    QImage page = invoicePage(dpi);
    if (bill) {
        const ZXing::BitMatrix code = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                          .setEncoding(ZXing::CharacterSet::UTF8)
                                          .setMargin(0)
                                          .encode(billPayload().toStdWString(), 0, 0);
        const double module = 46.0 / 25.4 * dpi / code.width();
        QPainter painter(&page);
        const QPointF origin(page.width() * 0.35, page.height() * 0.72);
        painter.fillRect(
            QRectF(origin, QSizeF(code.width(), code.height()) * module + QSizeF(1, 1)), Qt::white);
        for (int y = 0; y < code.height(); ++y)
            for (int x = 0; x < code.width(); ++x)
                if (code.get(x, y))
                    painter.fillRect(
                        QRectF(origin.x() + x * module, origin.y() + y * module, module, module),
                        Qt::black);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    page.convertToFormat(QImage::Format_Grayscale8).save(&buffer, "PNG");
    return bytes;
}

// The files the paired benchmark reads, as a user drops them on the payment window: each made
// when first run, so that a run of one of them (under callgrind, say) makes only that one.
struct Fixture {
    const char *name;
    bool bill;
    QByteArray (*make)();
};

const Fixture fixtures[] = {
    {"photo_12MP_bill", true,
     [] {
         return photo({4000, 3000}, 7, 85);
     }},
    {"photo_2MP_q25_bill", true,
     [] {
         return photo({1200, 1600}, 3, 25);
     }},
    {"scan_300dpi_bill", true, [] { return scan(300, true); }},
    {"scan_150dpi_bill", true, [] { return scan(150, true); }},
    {"photo_12MP_none", false,
     [] {
         return photo({4000, 3000}, 0, 85);
     }},
    {"photo_1MP_q25_none", false,
     [] {
         return photo({900, 1200}, 0, 25);
     }},
    {"scan_300dpi_none", false, [] { return scan(300, false); }},
    {"scan_150dpi_none", false, [] { return scan(150, false); }},
    // A page as small as a PDF's first drawing or a screenshot: its text is what the search
    // for codes too small to read might take for one.
    {"page_72dpi_none", false, [] { return scan(72, false); }},
};

// zxing-cpp alone on the same bytes: decoded by Qt, read once with the hints of the
// application's detector, as a program without any steps of its own would. Not inlined, so
// that callgrind counts it apart.
[[gnu::noinline]] std::vector<ZXing::Result> bareRead(const QByteArray &bytes)
{
    QImage image = QImage::fromData(bytes);
    ZXing::ImageFormat format = ZXing::ImageFormat::Lum;
    if (image.format() == QImage::Format_RGB32)
        format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ZXing::ImageFormat::BGRX
                                                               : ZXing::ImageFormat::XRGB;
    else if (image.format() != QImage::Format_Grayscale8)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setTryDownscale(true);
    hints.setCharacterSet("UTF-8");
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), format,
                                int(image.bytesPerLine()));
    return ZXing::ReadBarcodes(view, hints);
}

// What the payment window runs on a dropped file; not inlined either.
[[gnu::noinline]] tarnwick::QRBillImageReader::Result
readerRead(const tarnwick::QRBillImageReader &reader, const QByteArray &bytes)
{
    return reader.decode(bytes);
}

// The reader the payment window runs on a dropped file, and bare zxing-cpp, on the same bytes
// in each iteration: the processor time of each, and the reader's as a multiple of the bare
// read's. A fixture with a bill that either misses, or one without where the reader finds a
// code, ends the benchmark with an error.
void BM_ReaderPairedWithBareZXing(benchmark::State &state, const Fixture &fixture,
                                  const QByteArray &bytes)
{
    const tarnwick::QRBillImageReader reader;
    double bare = 0;
    double ours = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        const std::vector<ZXing::Result> bareFound = bareRead(bytes);
        const double middle = threadSeconds();
        const tarnwick::QRBillImageReader::Result found = readerRead(reader, bytes);
        const double end = threadSeconds();
        bare += middle - start;
        ours += end - middle;
        if (fixture.bill && (found.bills.isEmpty() || bareFound.empty()))
            state.SkipWithError("the bill was not read");
        if (!fixture.bill && found.foundCode())
            state.SkipWithError("a code was found where there is none");
        benchmark::DoNotOptimize(found);
    }
    state.counters["bare_ms"] = benchmark::Counter(bare * 1000, benchmark::Counter::kAvgIterations);
    state.counters["reader_ms"] =
        benchmark::Counter(ours * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
    state.SetLabel(fixture.bill ? "with a bill" : "without a bill");
}

// The processor time this process's waited-for children spent, in seconds: the drawings of
// PDF pages, each in a process of its own.
double childrenSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The whole search of a long letter of range(0) pages whose bill is on page range(1): every
// page drawn in a process of its own at 72 dpi, and the code's patch drawn again finer; every
// page is searched, for a letter may hold more than one bill, and the time until the bill could
// open (as soon as its page gives it, unless it is on the last) is reported apart. Beside the time
// it takes, the processor time of the calling thread and of the drawings' processes, all together
// and for each page searched: what a loaded machine has to find for it.
void BM_PDFWithTheBill(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const int billPage = int(state.range(1));
    const QByteArray pdf = longInvoice(pages, billPage);
    tarnwick::QRBillImageReader reader;
    // When the first bill could open: as its page gives it, or with the result.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> told;
    reader.setBillFound([&told](const tarnwick::QRBill &) {
        if (!told)
            told = Clock::now();
    });
    double thread = 0;
    double children = 0;
    double firstBill = 0;
    for (auto _ : state) {
        told.reset();
        const double threadStart = threadSeconds();
        const double childrenStart = childrenSeconds();
        const Clock::time_point start = Clock::now();
        const tarnwick::QRBillImageReader::Result result = reader.decode(pdf);
        firstBill += std::chrono::duration<double>(told.value_or(Clock::now()) - start).count();
        thread += threadSeconds() - threadStart;
        children += childrenSeconds() - childrenStart;
        if (result.bills.size() != 1 || result.pagesSearched != pages)
            state.SkipWithError("the bill was not found, or not every page was searched");
        benchmark::DoNotOptimize(result);
    }
    const auto perIteration = benchmark::Counter::kAvgIterations;
    state.counters["first_bill_ms"] = benchmark::Counter(firstBill * 1000, perIteration);
    state.counters["thread_cpu_ms"] = benchmark::Counter(thread * 1000, perIteration);
    state.counters["drawing_cpu_ms"] = benchmark::Counter(children * 1000, perIteration);
    state.counters["cpu_ms_per_page"] =
        benchmark::Counter((thread + children) * 1000 / pages, perIteration);
    state.SetLabel(u"%1 pages, the bill on page %2"_s.arg(pages).arg(billPage).toStdString());
}

BENCHMARK(BM_PDFWithTheBill)
    ->Args({30, 30})
    ->Args({100, 1})
    ->Args({150, 1})
    ->ArgNames({"pages", "bill_on"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Pages are drawn with fonts, which need an application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    for (const Fixture &fixture : fixtures)
        benchmark::RegisterBenchmark(
            (std::string("BM_ReaderPairedWithBareZXing/") + fixture.name).c_str(),
            [&fixture](benchmark::State &state) {
                static QHash<const Fixture *, QByteArray> made;
                if (!made.contains(&fixture))
                    made.insert(&fixture, fixture.make());
                BM_ReaderPairedWithBareZXing(state, fixture, made.value(&fixture));
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
