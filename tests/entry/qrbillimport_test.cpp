#include "../support/testenvironment.h"

#include <entry/qrbilldroptarget.h>
#include <entry/qrbillfileimport.h>
#include <entry/qrbillimagereader.h>
#include <entry/qrcodedetector.h>
#include <entry/qrdroppingview.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// A bill with a QR reference whose creditor is \a creditor, its lines ended by \a lineEnd.
QString billPayload(const QString &creditor, const QString &lineEnd = u"\n"_s)
{
    const QStringList lines{u"SPC"_s,
                            u"0200"_s,
                            u"1"_s,
                            u"CH4431999123000889012"_s,
                            u"S"_s,
                            creditor,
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
                            u"K"_s,
                            u"Pia Rutschmann"_s,
                            u"Marktgasse 28"_s,
                            u"9400 Rorschach"_s,
                            u""_s,
                            u""_s,
                            u"CH"_s,
                            u"QRR"_s,
                            u"210000000003139471430009017"_s,
                            u"Order of 15 June"_s,
                            u"EPD"_s};
    return lines.join(lineEnd);
}

// The QR code of \a text with \a module pixels a module and a quiet zone of four modules.
QImage qrImage(const QString &text, int module = 4)
{
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setEncoding(ZXing::CharacterSet::UTF8)
                                        .setMargin(0)
                                        .encode(text.toStdWString(), 0, 0);
    const int quiet = 4;
    QImage image((matrix.width() + 2 * quiet) * module, (matrix.height() + 2 * quiet) * module,
                 QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y))
                painter.fillRect((x + quiet) * module, (y + quiet) * module, module, module,
                                 Qt::black);
    return image;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PDF of A4 pages; a page with a text shows its QR code 46 mm wide, drawn as vectors.
QByteArray pdf(const QStringList &pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    for (qsizetype index = 0; index < pages.size(); ++index) {
        if (index > 0)
            writer.newPage();
        painter.drawText(100, 100, u"Page %1"_s.arg(index + 1));
        if (pages[index].isEmpty())
            continue;
        const QImage code = qrImage(pages[index], 1);
        const double module = 46.0 / 25.4 * 300 / code.width();
        for (int y = 0; y < code.height(); ++y)
            for (int x = 0; x < code.width(); ++x)
                if (qGray(code.pixel(x, y)) < 128)
                    painter.fillRect(QRectF(600 + x * module, 2400 + y * module, module, module),
                                     Qt::black);
    }
    painter.end();
    return bytes;
}

std::optional<QString> creditorOf(const std::optional<QRBill> &bill)
{
    if (!bill)
        return std::nullopt;
    return bill->creditorAddress.name;
}

TEST(QRBillImageReader, SplitsAtEveryLineBreakKeepingEmptyLines)
{
    EXPECT_EQ(QRBillImageReader::lines(u"a\r\nb\n\nc\rd\u2028e\r\n\r\nf"_s),
              (QStringList{u"a"_s, u"b"_s, u""_s, u"c"_s, u"d"_s, u"e"_s, u""_s, u"f"_s}));
    EXPECT_EQ(QRBillImageReader::firstQRBill({billPayload(u"CRLF AG"_s, u"\r\n"_s)}),
              QRBillImageReader::firstQRBill({billPayload(u"CRLF AG"_s)}));
    EXPECT_EQ(creditorOf(QRBillImageReader::firstQRBill({billPayload(u"CRLF AG"_s, u"\r\n"_s)})),
              u"CRLF AG"_s);
}

TEST(QRBillImageReader, TakesTheFirstMessageThatIsABill)
{
    EXPECT_EQ(creditorOf(QRBillImageReader::firstQRBill(
                  {u"https://example.org"_s, billPayload(u"Second"_s), billPayload(u"Third"_s)})),
              u"Second"_s);
    EXPECT_EQ(QRBillImageReader::firstQRBill({u"https://example.org"_s, u"SPC\n0100"_s}),
              std::nullopt);
    EXPECT_EQ(QRBillImageReader::firstQRBill({}), std::nullopt);
}

QImage sideBySide(const QImage &left, const QImage &right)
{
    QImage both(left.width() + right.width() + 40, std::max(left.height(), right.height()),
                QImage::Format_Grayscale8);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width() + 40, 0, right);
    painter.end();
    return both;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 100);
    return bytes;
}

// The public sample \a name; empty when the samples are not beside the source tree.
QString sample(const QString &name)
{
    const QString folder = test::testDataFolder();
    return folder.isEmpty() ? QString() : folder + u"/qrbill/"_s + name;
}

TEST(QRBillImageReader, ReadsTheBillBesideAnotherCodeKeepingUmlauts)
{
    const QImage url = qrImage(u"https://example.org"_s);
    const QImage bill = qrImage(billPayload(u"Müller Söhne AG"_s));
    EXPECT_EQ(creditorOf(QRBillImageReader().decode(png(sideBySide(url, bill))).bill),
              u"Müller Söhne AG"_s);
    EXPECT_EQ(QRBillImageReader().decode(png(url)),
              (QRBillImageReader::Result{std::nullopt, true}));
    EXPECT_EQ(QRBillImageReader().decode("no picture at all"), QRBillImageReader::Result());
}

TEST(QRBillImageReader, ReadsTheSampleBillsAndTheirSmallCopiesBesideALinkCode)
{
    if (sample(u"six_01.png"_s).isEmpty())
        GTEST_SKIP() << "the sample files are not here (TARNWICK_TESTDATA_DIR)";
    QFile file(sample(u"six_01.png"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QImage six = QRBillImageReader::decodeImage(file.readAll());
    QFile payload(sample(u"six_01.payload.txt"_s));
    ASSERT_TRUE(payload.open(QIODevice::ReadOnly));
    const auto expected =
        QRBill::fromLines(QRBillImageReader::lines(QString::fromUtf8(payload.readAll())));
    ASSERT_TRUE(expected);

    // At 38 % of its size the code's modules are too small to read; the smooth enlargement
    // finds them, also when a large link code is found at once.
    const QImage small =
        six.scaled(six.size() * 0.38, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage link = qrImage(u"https://example.org/invoice/4711"_s, 6);
    EXPECT_TRUE(QRBillImageReader().messages(small).isEmpty());
    for (const QImage &image : {six, small, sideBySide(link, small)})
        EXPECT_EQ(QRBillImageReader().read(image).bill, *expected);
}

TEST(QRBillImageReader, ReadsTIFFAndWebPAndScalesDownLargePhotos)
{
    const QImage bill = qrImage(billPayload(u"Format AG"_s));
    for (const char *format : {"TIFF", "WEBP", "JPEG"}) {
        const QImage read = QRBillImageReader::decodeImage(encoded(bill, format));
        EXPECT_EQ(read.size(), bill.size()) << format;
        EXPECT_EQ(creditorOf(QRBillImageReader().read(read).bill), u"Format AG"_s) << format;
    }

    // Past the pixel bound a picture is scaled down, not refused: straight from the decoder
    // (JPEG) or after decoding (PNG).
    QImage large(7'000, 7'000, QImage::Format_Grayscale8);
    large.fill(Qt::white);
    for (const char *format : {"JPEG", "PNG"}) {
        const QImage read = QRBillImageReader::decodeImage(encoded(large, format));
        EXPECT_LE(qint64(read.width()) * read.height(), QRBillImageReader::maximumPixels) << format;
        EXPECT_GT(read.width(), 6'000) << format;
    }
}

// Finds a bill in images at least as wide as `readableWidth` and, when asked, a link code in
// every image; notes every width asked.
class WidthDetector final : public QRCodeDetector {
public:
    explicit WidthDetector(int readableWidth, bool otherCode = false)
        : m_readableWidth(readableWidth)
        , m_otherCode(otherCode)
    {}

    QStringList messages(const QImage &image) const override
    {
        const QMutexLocker locker(&m_mutex);
        m_widths.append(image.width());
        QStringList found;
        if (m_otherCode)
            found.append(u"https://example.org"_s);
        if (image.width() >= m_readableWidth)
            found.append(billPayload(u"Wide"_s));
        return found;
    }

    QList<int> widths() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_widths;
    }

private:
    int m_readableWidth;
    bool m_otherCode;
    mutable QMutex m_mutex;
    mutable QList<int> m_widths;
};

TEST(QRBillImageReader, EnlargesSmallImagesUntilABillIsFound)
{
    struct Case {
        QSize size;
        int readableWidth;
        bool otherCode;
        QList<int> widths;
        bool found;
    };
    const Case cases[] = {
        {{100, 80}, 50, false, {100}, true},
        {{100, 80}, 300, false, {100, 300}, true},
        // Codes that are no bill do not stop the search.
        {{100, 80}, 300, true, {100, 300}, true},
        {{100, 80}, 301, true, {100, 300}, false},
        // Up to a shorter side of 1200 pixels, never by less than half.
        {{1000, 800}, 100'000, false, {1000, 1500}, false},
        {{1300, 900}, 100'000, false, {1300}, false},
        {{2480, 3508}, 100'000, true, {2480}, false},
    };
    for (const Case &c : cases) {
        QImage image(c.size, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        auto detector = std::make_shared<WidthDetector>(c.readableWidth, c.otherCode);
        const QRBillImageReader::Result result = QRBillImageReader(detector).read(image);
        EXPECT_EQ(detector->widths(), c.widths) << c.size.width() << " " << c.readableWidth;
        EXPECT_EQ(result.bill.has_value(), c.found) << c.size.width() << " " << c.readableWidth;
        EXPECT_EQ(result.foundCode, c.found || c.otherCode) << c.size.width();
    }
}

TEST(QRBillImageReader, ReadsPDFPagesInOrderUntilOneHasABill)
{
    const QRBillImageReader reader;
    EXPECT_EQ(creditorOf(reader.decode(pdf({u""_s, u""_s, billPayload(u"Page 3"_s)})).bill),
              u"Page 3"_s);
    EXPECT_EQ(
        creditorOf(
            reader.decode(pdf({billPayload(u"Page 1"_s), u""_s, billPayload(u"Page 3"_s)})).bill),
        u"Page 1"_s);
    EXPECT_EQ(reader.decode(pdf({u""_s, u"https://example.org"_s})),
              (QRBillImageReader::Result{std::nullopt, true}));

    if (QFile file(sample(u"sm_full.pdf"_s)); file.open(QIODevice::ReadOnly)) {
        const QRBillImageReader::Result full = reader.decode(file.readAll());
        ASSERT_TRUE(full.bill);
        EXPECT_EQ(full.bill->amount, u"1337.42"_s);
    }

    // Each page is drawn at 72 dpi and, without a bill, at 216 dpi; a page with a bill ends
    // the reading, also when a code that is no bill was found at 72 dpi.
    struct Case {
        int pages;
        int readableWidth;
        bool otherCode;
        int reads;
        bool found;
    };
    const Case cases[] = {
        {2, 100'000, false, 4, false},
        {3, 1'700, true, 2, true},
        {3, 500, false, 1, true},
    };
    for (const Case &c : cases) {
        auto detector = std::make_shared<WidthDetector>(c.readableWidth, c.otherCode);
        const QRBillImageReader::Result result =
            QRBillImageReader(detector).readPDF(pdf(QStringList(c.pages, QString())));
        const QList<int> widths = detector->widths();
        ASSERT_EQ(widths.size(), c.reads) << c.readableWidth;
        EXPECT_EQ(result.bill.has_value(), c.found) << c.readableWidth;
        EXPECT_EQ(widths[0], 595);
        if (c.reads > 1) {
            EXPECT_NEAR(widths[1], 3 * 595, 2);
        }
    }
}

// A window that reads QR-bill files with a chooser and alerts that are noted.
class QRBillFileImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        window.resize(400, 300);
        services.chooseFile = [this](QWidget *, std::function<void(const QString &)> chosen) {
            ++choices;
            if (!chosenPath.isEmpty())
                chosen(chosenPath);
        };
        services.showAlert = [this](QWidget *parent, const AlertDescription &alert) {
            EXPECT_EQ(parent, &window);
            alerts.append(alert);
            loop.quit();
        };
    }

    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }

    void choose(const QString &path)
    {
        chosenPath = path;
        chooseQRBillFile(
            &window,
            [this](const QRBill &bill) {
                opened.append(bill);
                loop.quit();
            },
            services);
    }

    // Runs the event loop until a bill opens or an alert shows; a safety bound, not a wait.
    void finish()
    {
        if (!opened.isEmpty() || !alerts.isEmpty())
            return;
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        loop.exec();
    }

    static AlertDescription alert(const QString &title, const QString &message)
    {
        AlertDescription description;
        description.messageText = title;
        description.informativeText = message;
        description.buttons = {LocalizedStrings::generalButtonOk()};
        return description;
    }

    QTemporaryDir folder;
    QWidget window;
    QRBillFileServices services;
    QString chosenPath;
    int choices = 0;
    QList<QRBill> opened;
    QList<AlertDescription> alerts;
    QEventLoop loop;
};

TEST_F(QRBillFileImportTest, OpensTheBillOfAChosenImageWhileTheOverlaySaysItIsWorking)
{
    choose(file(u"bill.png"_s, png(qrImage(billPayload(u"Chosen AG"_s)))));
    auto *overlay = window.findChild<QRDroppingView *>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->label()->text(), LocalizedStrings::dragNDropQrProcessing());
    EXPECT_EQ(overlay->geometry(), window.rect());

    finish();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].creditorAddress.name, u"Chosen AG"_s);
    EXPECT_TRUE(alerts.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);
}

TEST_F(QRBillFileImportTest, EndsWithAnAlertWhenTheFileHoldsNoBill)
{
    const struct {
        QString name;
        QByteArray content;
        AlertDescription alert;
    } cases[] = {
        {u"plain.png"_s, png(qrImage(u"https://example.org"_s)),
         alert(LocalizedStrings::importQrImportErrorTitle(),
               LocalizedStrings::importQrImportErrorMessage())},
        {u"blank.pdf"_s, pdf({u""_s}),
         alert(LocalizedStrings::importQrImportErrorTitle(),
               LocalizedStrings::importQrImportErrorMessage())},
        {u"notes.txt"_s, "SPC\n0200\n",
         alert(LocalizedStrings::importQrFileErrorTitle(),
               LocalizedStrings::importQrFileErrorMessage())},
    };
    for (const auto &c : cases) {
        alerts.clear();
        choose(file(c.name, c.content));
        finish();
        ASSERT_EQ(alerts.size(), 1) << c.name.toStdString();
        EXPECT_EQ(alerts[0], c.alert) << c.name.toStdString();
        EXPECT_TRUE(opened.isEmpty());
    }
    choose(folder.filePath(u"missing.png"_s));
    EXPECT_EQ(alerts.last(), alert(LocalizedStrings::importQrFileErrorTitle(),
                                   LocalizedStrings::importQrFileErrorMessage()));
}

TEST_F(QRBillFileImportTest, CancellingTheChooserDoesNothing)
{
    choose(QString());
    EXPECT_EQ(choices, 1);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);
}

TEST_F(QRBillFileImportTest, ADroppedFileShowsTheOverlayAndOpensItsBill)
{
    QRBillDropTarget target(
        &window,
        [this](const QRBill &bill) {
            opened.append(bill);
            loop.quit();
        },
        services);
    const auto drag = [this](const QString &path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        enter.ignore();
        QCoreApplication::sendEvent(&window, &enter);
        return enter.isAccepted();
    };

    EXPECT_FALSE(drag(file(u"notes.txt"_s, "SPC\n0200\n")));
    EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);

    const QString bill = file(u"bill.png"_s, png(qrImage(billPayload(u"Dropped AG"_s))));
    EXPECT_TRUE(drag(bill));
    auto *overlay = window.findChild<QRDroppingView *>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->label()->text(), LocalizedStrings::dragNDropQrImport());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);

    EXPECT_TRUE(drag(bill));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(bill)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    overlay = window.findChild<QRDroppingView *>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->label()->text(), LocalizedStrings::dragNDropQrProcessing());

    finish();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].creditorAddress.name, u"Dropped AG"_s);
    EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);
}

TEST_F(QRBillFileImportTest, DroppedImageDataIsReadUnderTheOverlayWithThePhoneAlerts)
{
    QRBillDropTarget target(
        &window,
        [this](const QRBill &bill) {
            opened.append(bill);
            loop.quit();
        },
        services);
    QImage blank(200, 200, QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    const auto read = [&](const QImage &image, const char *format) {
        QMimeData data;
        if (format)
            data.setData(u"image/"_s + QString::fromLatin1(format).toLower(),
                         encoded(image, format));
        else
            data.setImageData(image);
        const bool taken = target.readQRBill(&data);
        // The data may go at once: the reading has taken what it needs.
        EXPECT_TRUE(taken);
        auto *overlay = window.findChild<QRDroppingView *>();
        EXPECT_TRUE(overlay &&
                    overlay->label()->text() == LocalizedStrings::dragNDropQrProcessing());
        opened.clear();
        alerts.clear();
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);
    };

    read(qrImage(billPayload(u"Phone AG"_s)), nullptr);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].creditorAddress.name, u"Phone AG"_s);
    read(qrImage(billPayload(u"WebP AG"_s)), "WEBP");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].creditorAddress.name, u"WebP AG"_s);

    read(blank, "PNG");
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageText, LocalizedStrings::importQrFromPhoneErrorTitle());
    EXPECT_EQ(alerts[0].informativeText, LocalizedStrings::importQrFromPhoneErrorNoQr());
    read(qrImage(u"https://example.org"_s), nullptr);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].informativeText, LocalizedStrings::importQrFromPhoneErrorInvalidQr());

    QMimeData text;
    text.setText(billPayload(u"Text AG"_s));
    EXPECT_FALSE(target.readQRBill(&text));
    EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);
}

} // namespace
} // namespace tarnwick
