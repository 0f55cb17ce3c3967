#include <entry/qrbilldroptarget.h>
#include <entry/qrbillfileimport.h>
#include <entry/qrbillimagereader.h>
#include <entry/qrcodedetector.h>
#include <entry/qrdroppingview.h>
#include <ui/alertdescription.h>
#include <ui/localizedstrings.h>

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

TEST(QRBillImageReader, ReadsTheBillBesideAnotherCodeKeepingUmlauts)
{
    const QImage url = qrImage(u"https://example.org"_s);
    const QImage bill = qrImage(billPayload(u"Müller Söhne AG"_s));
    QImage both(url.width() + bill.width() + 40, std::max(url.height(), bill.height()),
                QImage::Format_Grayscale8);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, url);
    painter.drawImage(url.width() + 40, 0, bill);
    painter.end();

    EXPECT_EQ(creditorOf(QRBillImageReader().decodeFile(png(both))), u"Müller Söhne AG"_s);
    EXPECT_EQ(QRBillImageReader().decodeFile(png(url)), std::nullopt);
    EXPECT_EQ(QRBillImageReader().decodeFile("no picture at all"), std::nullopt);
}

TEST(QRBillImageReader, RefusesImagesWithTooManyPixels)
{
    QImage large(7'000, 7'000, QImage::Format_Grayscale8);
    large.fill(Qt::white);
    const QByteArray encoded = png(large);
    large = QImage();
    EXPECT_TRUE(QRBillImageReader::readImage(encoded).isNull());
    EXPECT_EQ(QRBillImageReader().decodeFile(encoded), std::nullopt);
}

// Finds one message in images at least as wide as `readableWidth`, and notes every width asked.
class WidthDetector final : public QRCodeDetector {
public:
    explicit WidthDetector(int readableWidth)
        : m_readableWidth(readableWidth)
    {}

    QStringList messages(const QImage &image) const override
    {
        const QMutexLocker locker(&m_mutex);
        m_widths.append(image.width());
        if (image.width() >= m_readableWidth)
            return {billPayload(u"Wide"_s)};
        return {};
    }

    QList<int> widths() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_widths;
    }

private:
    int m_readableWidth;
    mutable QMutex m_mutex;
    mutable QList<int> m_widths;
};

TEST(QRBillImageReader, ReadsAnImageOnceMoreAtThreeTimesItsSize)
{
    struct Case {
        int readableWidth;
        bool enlarge;
        QList<int> widths;
        bool found;
    };
    const Case cases[] = {
        {50, true, {100}, true},
        {300, true, {100, 300}, true},
        {301, true, {100, 300}, false},
        {300, false, {100}, false},
    };
    QImage image(100, 80, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (const Case &c : cases) {
        auto detector = std::make_shared<WidthDetector>(c.readableWidth);
        const QStringList found = QRBillImageReader(detector).messages(image, c.enlarge);
        EXPECT_EQ(detector->widths(), c.widths) << c.readableWidth;
        EXPECT_EQ(found.isEmpty(), !c.found) << c.readableWidth;
    }

    // A large image grows only as far as the pixel bound allows.
    QImage large(4'000, 4'000, QImage::Format_Grayscale8);
    large.fill(Qt::white);
    auto detector = std::make_shared<WidthDetector>(100'000);
    QRBillImageReader(detector).messages(large, true);
    EXPECT_EQ(detector->widths(), (QList<int>{4'000, 6'324}));
}

TEST(QRBillImageReader, ReadsPDFPagesInOrderRenderingSmallCodesLarger)
{
    const QRBillImageReader reader;
    EXPECT_EQ(creditorOf(reader.decodeFile(pdf({u""_s, u""_s, billPayload(u"Page 3"_s)}))),
              u"Page 3"_s);
    EXPECT_EQ(creditorOf(reader.decodeFile(
                  pdf({billPayload(u"Page 1"_s), u""_s, billPayload(u"Page 3"_s)}))),
              u"Page 1"_s);
    EXPECT_EQ(reader.decodeFile(pdf({u""_s, u"https://example.org"_s})), std::nullopt);

    // Each page is drawn at 72 dpi and, with nothing found, at 216 dpi: never more.
    auto detector = std::make_shared<WidthDetector>(100'000);
    QRBillImageReader(detector).messagesInPDF(pdf({u""_s, u""_s}));
    const QList<int> widths = detector->widths();
    ASSERT_EQ(widths.size(), 4);
    EXPECT_EQ(widths[0], 595);
    EXPECT_NEAR(widths[1], 3 * 595, 2);
    EXPECT_EQ(widths.mid(2), widths.mid(0, 2));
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

TEST_F(QRBillFileImportTest, DroppedImageDataIsReadAtOnceWithThePhoneAlerts)
{
    QRBillDropTarget target(
        &window, [this](const QRBill &bill) { opened.append(bill); }, services);
    const auto read = [&target](const QImage &image) {
        QMimeData data;
        data.setImageData(image);
        return target.readQRBill(&data);
    };
    QImage blank(200, 200, QImage::Format_Grayscale8);
    blank.fill(Qt::white);

    EXPECT_TRUE(read(qrImage(billPayload(u"Phone AG"_s))));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].creditorAddress.name, u"Phone AG"_s);

    EXPECT_TRUE(read(blank));
    EXPECT_TRUE(read(qrImage(u"https://example.org"_s)));
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0].messageText, LocalizedStrings::importQrFromPhoneErrorTitle());
    EXPECT_EQ(alerts[0].informativeText, LocalizedStrings::importQrFromPhoneErrorNoQr());
    EXPECT_EQ(alerts[1].informativeText, LocalizedStrings::importQrFromPhoneErrorInvalidQr());

    QMimeData text;
    text.setText(billPayload(u"Text AG"_s));
    EXPECT_FALSE(target.readQRBill(&text));
    EXPECT_EQ(opened.size(), 1);
}

} // namespace
} // namespace tarnwick
