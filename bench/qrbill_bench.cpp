// The QR-bill reader beside a bare zxing-cpp decode of the same pictures, a long PDF whose
// bill is on its first page, and the main thread's share of a camera's 1080p frames.

#include <entry/qrrecognitionviewcontroller.h>
#include <qrreading/qrbillimagereader.h>
#include <qrreading/qrcodedetector.h>

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>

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

// A PDF of \a pages A4 pages of text; the first carries the bill's code as a vector drawing.
QByteArray longInvoice(int pages)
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
        if (page != 0)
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

// zxing-cpp alone, with the hints of the application's detector.
void BM_BareZXingDecode(benchmark::State &state)
{
    const QImage page = invoicePage(int(state.range(0)));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setCharacterSet("UTF-8");
    for (auto _ : state) {
        const ZXing::ImageView view(page.constBits(), page.width(), page.height(),
                                    QSysInfo::ByteOrder == QSysInfo::LittleEndian
                                        ? ZXing::ImageFormat::BGRX
                                        : ZXing::ImageFormat::XRGB,
                                    int(page.bytesPerLine()));
        benchmark::DoNotOptimize(ZXing::ReadBarcodes(view, hints));
    }
    state.SetLabel(u"A4 at %1 dpi, no code"_s.arg(state.range(0)).toStdString());
}

// The reader on the same picture: every step it takes to look for a bill that is not there.
void BM_ReaderWithoutCode(benchmark::State &state)
{
    const QImage page = invoicePage(int(state.range(0)));
    const tarnwick::QRBillImageReader reader;
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.read(page));
    state.SetLabel(u"A4 at %1 dpi, no code"_s.arg(state.range(0)).toStdString());
}

void BM_PDFWithTheBillOnPageOne(benchmark::State &state)
{
    const QByteArray pdf = longInvoice(int(state.range(0)));
    const tarnwick::QRBillImageReader reader;
    for (auto _ : state) {
        const tarnwick::QRBillImageReader::Result result = reader.decode(pdf);
        if (result.bills.isEmpty())
            state.SkipWithError("the bill was not found");
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(u"%1 pages"_s.arg(state.range(0)).toStdString());
}

// The processor time of the calling thread, in seconds: what a thread spends, not what it
// waits.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Eight distinct 1080p camera frames of a desk with a code on it; with \a noise, grain over
// all of it as a dim room gives, which makes the detector work hardest.
QList<QVideoFrame> cameraFrames(bool noise)
{
    const ZXing::BitMatrix code = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                      .setEncoding(ZXing::CharacterSet::UTF8)
                                      .setMargin(4)
                                      .encode(u"https://example.org/pay"_s.toStdWString(), 0, 0);
    QList<QVideoFrame> frames;
    QRandomGenerator random(42);
    for (int index = 0; index < 8; ++index) {
        QImage picture(1920, 1080, QImage::Format_ARGB32);
        picture.fill(QColor(90, 90, 90));
        QPainter painter(&picture);
        const int module = 8;
        const QPoint origin(700 + index * 4, 300);
        painter.fillRect(QRect(origin, QSize(code.width(), code.height()) * module), Qt::white);
        for (int y = 0; y < code.height(); ++y)
            for (int x = 0; x < code.width(); ++x)
                if (code.get(x, y))
                    painter.fillRect(origin.x() + x * module, origin.y() + y * module, module,
                                     module, Qt::black);
        painter.end();
        if (noise)
            for (int y = 0; y < picture.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x) {
                    const int grain = int(random.bounded(80)) - 40;
                    const int grey = std::clamp(qGray(line[x]) + grain, 0, 255);
                    line[x] = qRgb(grey, grey, grey);
                }
            }
        QVideoFrame frame(QVideoFrameFormat(picture.size(), QVideoFrameFormat::Format_BGRA8888));
        frame.map(QVideoFrame::WriteOnly);
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), picture.constScanLine(y),
                        size_t(picture.width()) * 4);
        frame.unmap();
        frames.append(frame);
    }
    return frames;
}

// What the main thread spends on one 1080p frame of the camera window, from the frame's
// arrival to its preview and reading shown: processor time of the main thread only, so the
// work of the other threads and the waiting are left out. Every frame is read.
void BM_CameraFrameOnTheMainThread(benchmark::State &state)
{
    const QList<QVideoFrame> frames = cameraFrames(state.range(0) != 0);
    tarnwick::QRRecognitionViewController view;
    view.setReadingInterval(std::chrono::milliseconds(0));
    view.show();
    QEventLoop loop;
    QObject::connect(&view, &tarnwick::QRRecognitionViewController::frameRead, &loop,
                     &QEventLoop::quit);
    qsizetype index = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        view.videoSink()->setVideoFrame(frames[index++ % frames.size()]);
        // Sleeps until the frame's reading is back; the preview comes before it.
        loop.exec();
        state.SetIterationTime(threadSeconds() - start);
    }
    state.SetLabel(state.range(0) != 0 ? "1080p, noisy" : "1080p");
}

// The same frames converted, mirrored and scaled for the preview on the main thread, as the
// window did before: the cost the main thread is spared.
void BM_CameraFrameConvertedOnTheMainThread(benchmark::State &state)
{
    const QList<QVideoFrame> frames = cameraFrames(state.range(0) != 0);
    QLabel preview;
    preview.resize(480, 360);
    qsizetype index = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        const QImage image = frames[index++ % frames.size()].toImage();
        preview.setPixmap(QPixmap::fromImage(
            image.mirrored(true, false)
                .scaled(preview.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        state.SetIterationTime(threadSeconds() - start);
    }
    state.SetLabel(state.range(0) != 0 ? "1080p, noisy" : "1080p");
}

// A4 at 300 and 150 dpi, as scanners write it, and at 72 dpi, small enough to be enlarged.
BENCHMARK(BM_BareZXingDecode)->Arg(300)->Arg(150)->Arg(72)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderWithoutCode)->Arg(300)->Arg(150)->Arg(72)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PDFWithTheBillOnPageOne)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraFrameOnTheMainThread)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraFrameConvertedOnTheMainThread)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Pages are drawn with fonts and the camera window is a widget, which need an application;
    // no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
