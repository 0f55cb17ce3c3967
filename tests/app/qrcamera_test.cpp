#include "documentwindowsfixture.h"

#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/qrcamerawindowcontroller.h>
#include <entry/qrcodedetector.h>
#include <entry/qrrecognitionviewcontroller.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>
#include <ui/menufactory.h>

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <atomic>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QString billPayload(const QString &creditor)
{
    return QStringList{u"SPC"_s,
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
                       u"199.95"_s,
                       u"CHF"_s,
                       u""_s,
                       u""_s,
                       u""_s,
                       u""_s,
                       u""_s,
                       u""_s,
                       u""_s,
                       u"QRR"_s,
                       u"210000000003139471430009017"_s,
                       u"Camera"_s,
                       u"EPD"_s}
        .join(u'\n');
}

// A camera's picture of \a text as a QR code on a grey desk, \a module pixels a module.
QImage cameraPicture(const QString &text, int module = 4)
{
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setEncoding(ZXing::CharacterSet::UTF8)
                                        .setMargin(4)
                                        .encode(text.toStdWString(), 0, 0);
    QImage picture(640, 480, QImage::Format_ARGB32);
    picture.fill(QColor(90, 90, 90));
    QPainter painter(&picture);
    const int size = matrix.width() * module;
    const QPoint origin((640 - size) / 2, (480 - size) / 2);
    painter.fillRect(QRect(origin, QSize(size, size)), Qt::white);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y))
                painter.fillRect(origin.x() + x * module, origin.y() + y * module, module, module,
                                 Qt::black);
    return picture;
}

// The frame a camera would hand over for \a picture, in a format cameras deliver.
QVideoFrame frameOf(const QImage &picture)
{
    const QImage bgra = picture.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(bgra.size(), QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < bgra.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), bgra.constScanLine(y),
                    size_t(bgra.width()) * 4);
    frame.unmap();
    return frame;
}

// The detector of the application, counting the frames it reads.
class CountingDetector final : public QRCodeDetector {
public:
    QStringList messages(const QImage &image) const override
    {
        ++reads;
        return m_detector.messages(image);
    }

    mutable std::atomic<int> reads = 0;

private:
    ZXingQRCodeDetector m_detector;
};

// Runs the event loop until \a done holds; a bound, not a measurement.
template<class Condition>
bool waitFor(Condition done)
{
    for (int waited = 0; waited < 10'000 && !done(); waited += 10)
        QTest::qWait(10);
    return done();
}

TEST(QRRecognitionViewController, ReadsFramesOffTheMainThreadAtABoundedRateUntilTheFirstBill)
{
    auto detector = std::make_shared<CountingDetector>();
    QRRecognitionViewController view(nullptr, detector);
    view.show();
    QList<QRBill> found;
    QObject::connect(&view, &QRRecognitionViewController::billFound, &view,
                     [&found](const QRBill &bill) { found.append(bill); });
    if (!QRRecognitionViewController::hasVideoDevice()) {
        EXPECT_EQ(view.statusLabel()->text(),
                  LocalizedStrings::lookup(u"import_qr.camera.no_camera"_s));
        EXPECT_FALSE(view.popupButton()->isVisible());
    }

    // Frames that come while one is read, or soon after, only show.
    const QVideoFrame link = frameOf(cameraPicture(u"https://example.org/pay"_s));
    for (int frame = 0; frame < 10; ++frame)
        view.videoSink()->setVideoFrame(link);
    ASSERT_TRUE(waitFor([&] { return detector->reads == 1; }));
    QTest::qWait(2 * QRRecognitionViewController::readingInterval.count());
    EXPECT_EQ(detector->reads, 1);
    EXPECT_TRUE(found.isEmpty());

    // A code that is no bill keeps the window reading; the next bill ends it, once.
    const QVideoFrame bill = frameOf(cameraPicture(billPayload(u"Kamera AG"_s)));
    ASSERT_TRUE(waitFor([&] {
        view.videoSink()->setVideoFrame(bill);
        return !found.isEmpty();
    }));
    const int reads = detector->reads;
    for (int frame = 0; frame < 5; ++frame) {
        view.videoSink()->setVideoFrame(bill);
        QTest::qWait(QRRecognitionViewController::readingInterval.count());
    }
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].creditorAddress.name, u"Kamera AG"_s);
    EXPECT_LE(detector->reads, reads + 1);
}

TEST(QRRecognitionViewController, ThePreviewIsAMirrorImage)
{
    QRRecognitionViewController view(nullptr, std::make_shared<CountingDetector>());
    view.show();
    QImage picture(640, 480, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(0, 0, 320, 480, Qt::black);
    view.videoSink()->setVideoFrame(frameOf(picture));
    const QImage shown = view.imageView()->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(qGray(shown.pixel(shown.width() / 8, shown.height() / 2)), 255);
    EXPECT_EQ(qGray(shown.pixel(shown.width() * 7 / 8, shown.height() / 2)), 0);
}

class QRCameraWindow : public test::DocumentWindowsTest {};

TEST_F(QRCameraWindow, OneWindowADocumentWhichClosesOnTheBillAndOpensItsPayment)
{
    account(u"Hauptkonto"_s, true);
    document->importFromCamera();
    document->importFromCamera();
    const auto cameras = windows<QRCameraWindowController>();
    ASSERT_EQ(cameras.size(), 1);
    QPointer<QRCameraWindowController> camera = cameras.first();
    EXPECT_EQ(camera->windowTitle().left(10),
              LocalizedStrings::lookup(u"import_qr.camera.title"_s).left(10));

    const QVideoFrame bill = frameOf(cameraPicture(billPayload(u"Kamera AG"_s)));
    ASSERT_TRUE(waitFor([&] {
        if (camera)
            camera->recognitionViewController()->videoSink()->setVideoFrame(bill);
        settle();
        return windows<QRCameraWindowController>().isEmpty();
    }));
    const auto opened = windows<PaymentDetailsWindowController>();
    ASSERT_EQ(opened.size(), 1);
    auto *details =
        qobject_cast<PaymentDetailsViewController *>(opened.first()->contentViewController());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->paymentViewModel()->firstAddress()->name(), u"Kamera AG"_s);
    EXPECT_EQ(details->paymentViewModel()->amount(), *platform::Decimal::fromString(u"199.95"_s));
}

TEST_F(QRCameraWindow, WithoutACameraTheMenuItemIsDisabledAndSaysWhy)
{
    if (QRRecognitionViewController::hasVideoDevice())
        GTEST_SKIP() << "this machine has a camera";
    account(u"Hauptkonto"_s, true);
    document->makeWindowControllers();
    MenuDispatcher dispatcher;
    dispatcher.setActiveTarget([this]() -> MenuTarget * { return document.get(); });
    EXPECT_EQ(document->validate(u"qrImportScanFromCamera"_s, windowItemTag), false);
    EXPECT_EQ(document->validate(u"qrImportSelectFile"_s, windowItemTag), true);

    QWidget window;
    QMenuBar *bar = MenuFactory::makeMenuBar(&window, dispatcher);
    auto *menu = bar->findChild<QMenu *>(u"general.menu.payments"_s);
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    QAction *camera = menu->findChild<QAction *>(u"qrImportScanFromCamera"_s);
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->isEnabled());
    EXPECT_EQ(camera->toolTip(), LocalizedStrings::lookup(u"import_qr.camera.no_camera"_s));
    QAction *file = menu->findChild<QAction *>(u"qrImportSelectFile"_s);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->isEnabled());
    EXPECT_EQ(file->toolTip(), file->text());
}

} // namespace
} // namespace tarnwick
