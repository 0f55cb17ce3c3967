// The QR-bill reader beside a bare zxing-cpp decode of the same pictures, and a long PDF whose
// bill is on its first page.

#include <entry/qrbillimagereader.h>

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSysInfo>

#include <benchmark/benchmark.h>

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
        if (!result.bill)
            state.SkipWithError("the bill was not found");
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(u"%1 pages"_s.arg(state.range(0)).toStdString());
}

// A4 at 300 and 150 dpi, as scanners write it, and at 72 dpi, small enough to be enlarged.
BENCHMARK(BM_BareZXingDecode)->Arg(300)->Arg(150)->Arg(72)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderWithoutCode)->Arg(300)->Arg(150)->Arg(72)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PDFWithTheBillOnPageOne)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Pages are drawn with fonts, which need a GUI application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
