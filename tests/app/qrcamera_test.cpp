/*
 * Drives the camera import without a camera: a bill's text becomes QR codes in a picture, the
 * picture becomes a video frame, and the frame goes into the view's video sink. From there the
 * tests follow it to the preview, to the detector on a worker thread, and to the signals and
 * windows that result. Frames are converted and read asynchronously, so the tests wait for a
 * signal or a changed preview, or drain the thread pool before claiming that nothing happened. The
 * last test covers the menu on a machine that has no camera.
 */
#include "documentwindowsfixture.h"

#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/qrcamerawindowcontroller.h>
#include <qrreading/qrcodedetector.h>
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
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <atomic>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// The fields of a bill are told apart by their position, one to a line, so the empty ones have to
// stay: dropping one would move the amount and everything after it. Only the creditor's name
// varies; the amount is 199.95 in each bill.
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

// A camera's picture of \a texts as QR codes side by side on a grey desk, \a module pixels a
// module; \a speck marks one pixel, so that pictures of the same codes differ.
QImage cameraPicture(const QStringList &texts, int module = 4, int speck = 0)
{
    // With two texts the picture is 1280 wide, which leaves each code a column of 640, as wide as
    // the whole picture for one text.
    QImage picture(texts.size() > 1 ? 1280 : 640, texts.size() > 1 ? 720 : 480,
                   QImage::Format_ARGB32);
    picture.fill(QColor(90, 90, 90));
    QPainter painter(&picture);
    int left = 0;
    for (const QString &text : texts) {
        // A requested size of 0 by 0 gives one matrix cell a module, with the margin of 4 included
        // on each side. A code of 57 modules thus comes as 65 cells, 260 pixels at 4 a module, and
        // starts at (640 - 260) / 2 = 190 in a single picture.
        const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                            .setEncoding(ZXing::CharacterSet::UTF8)
                                            .setMargin(4)
                                            .encode(text.toStdWString(), 0, 0);
        const int size = matrix.width() * module;
        const QPoint origin(left + (picture.width() / int(texts.size()) - size) / 2,
                            (picture.height() - size) / 2);
        // White goes under the whole matrix, margin included, because the loop below paints only
        // the dark cells and the code needs a light border against the desk.
        painter.fillRect(QRect(origin, QSize(size, size)), Qt::white);
        for (int y = 0; y < matrix.height(); ++y)
            for (int x = 0; x < matrix.width(); ++x)
                if (matrix.get(x, y))
                    painter.fillRect(origin.x() + x * module, origin.y() + y * module, module,
                                     module, Qt::black);
        left += picture.width() / int(texts.size());
    }
    painter.end();
    // Set last, in the top row: a speck of 5 colours pixel (5, 0) with a red of 5. Both values
    // wrap, so a large speck stays within the picture and the colour range.
    picture.setPixel(speck % picture.width(), 0, qRgb(speck % 256, 0, 0));
    return picture;
}

// A new frame, as a camera hands over, for \a picture. Each is another frame: a sink drops a
// frame that is the one it has.
QVideoFrame frameOf(const QImage &picture)
{
    // On a little-endian machine ARGB32 lies in memory as blue, green, red, alpha, which is the
    // byte order of the frame's format, so rows can be copied as they are.
    const QImage bgra = picture.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(bgra.size(), QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Copied row by row, since a row of the frame may be longer than width times 4 bytes.
    for (int y = 0; y < bgra.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), bgra.constScanLine(y),
                    size_t(bgra.width()) * 4);
    frame.unmap();
    return frame;
}

// The detector of the application, counting the frames it reads and noting whether one was
// read on the main thread.
class CountingDetector final : public QRCodeDetector {
public:
    QStringList messages(const QImage &image, Search search) const override
    {
        ++reads;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            readOnMainThread = true;
        return m_detector.messages(image, search);
    }

    // Atomic because a worker thread writes them while the test reads them on the main thread, and
    // mutable because messages() is const. The flag is never reset, so a single reading on the
    // main thread is enough to fail the test.
    mutable std::atomic<int> reads = 0;
    mutable std::atomic<bool> readOnMainThread = false;

private:
    ZXingQRCodeDetector m_detector;
};

// Lets the frames handed over so far be converted and read, where they are read: whatever the
// pipeline reports of them has reached the window then.
void finishFrames()
{
    // The order matters: the pool's work has to end first, so that what it posted to the main
    // thread is already queued when the events are processed.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// Hands \a view a new frame of \a picture and waits until the preview shows it.
bool showFrame(QRRecognitionViewController &view, const QImage &picture)
{
    // The key changes when the label gets another pixmap, so no pixels need comparing. It has to
    // be taken before the frame is handed over, or a quick update would go unnoticed.
    const qint64 before = view.imageView()->pixmap().cacheKey();
    view.videoSink()->setVideoFrame(frameOf(picture));
    return QTest::qWaitFor([&] { return view.imageView()->pixmap().cacheKey() != before; }, 10'000);
}

TEST(QRRecognitionViewController, ReadsFramesOffTheMainThreadAtMostOnceAnIntervalUntilABill)
{
    auto detector = std::make_shared<CountingDetector>();
    QRRecognitionViewController view(nullptr, detector);
    // An hour cannot pass within the test, so no second reading comes due until the interval is
    // set to zero below.
    view.setReadingInterval(std::chrono::hours(1));
    view.show();
    QSignalSpy read(&view, &QRRecognitionViewController::frameRead);
    QList<QList<QRBill>> found;
    QObject::connect(&view, &QRRecognitionViewController::billsFound, &view,
                     [&found](const QList<QRBill> &bills) { found.append(bills); });
    if (!QRRecognitionViewController::hasVideoDevice()) {
        EXPECT_EQ(view.statusLabel()->text(),
                  LocalizedStrings::lookup(u"import_qr.camera.no_camera"_s));
        EXPECT_FALSE(view.popupButton()->isVisible());
    }

    // The first frame is read; a code that is no bill keeps the window reading and says what
    // it is.
    const QStringList link{u"https://example.org/pay"_s};
    ASSERT_TRUE(showFrame(view, cameraPicture(link)));
    // The reading may have ended while showFrame was processing events. Waiting alone would then
    // wait for a second signal, so the count is looked at first.
    ASSERT_TRUE(read.count() == 1 || read.wait(10'000));
    EXPECT_EQ(detector->reads, 1);
    EXPECT_EQ(view.statusLabel()->text(),
              LocalizedStrings::formatValue(u"import_qr.code.link"_s, u"example.org"_s));

    // Other frames within the interval show, each after the reading before has ended, and none
    // is read.
    for (int frame = 1; frame <= 5; ++frame)
        ASSERT_TRUE(showFrame(view, cameraPicture(link, 4, frame)));
    // Without this a reading still under way could be reported after the checks, and they would
    // pass too early.
    finishFrames();
    EXPECT_EQ(read.count(), 1);
    EXPECT_EQ(detector->reads, 1);
    EXPECT_TRUE(found.isEmpty());

    // Past the interval the next frame is read; its bill ends the reading, once.
    view.setReadingInterval(std::chrono::milliseconds(0));
    const QStringList bill{billPayload(u"Kamera AG"_s)};
    ASSERT_TRUE(showFrame(view, cameraPicture(bill, 4, 10)));
    ASSERT_TRUE(found.size() == 1 || read.wait(10'000));
    ASSERT_EQ(found.size(), 1);
    ASSERT_EQ(found[0].size(), 1);
    EXPECT_EQ(found[0][0].creditorAddress.name, u"Kamera AG"_s);
    // Noted here rather than assumed, as the checks below only ask that the numbers no longer grow
    // once the bill is found.
    const int reads = detector->reads;
    const qsizetype reported = read.count();
    // Handed straight to the sink, not through showFrame, so that nothing here depends on the
    // preview still changing after the bill.
    for (int frame = 11; frame <= 15; ++frame)
        view.videoSink()->setVideoFrame(frameOf(cameraPicture(bill, 4, frame)));
    finishFrames();
    EXPECT_EQ(read.count(), reported);
    EXPECT_EQ(found.size(), 1);
    EXPECT_EQ(detector->reads, reads);
    EXPECT_FALSE(detector->readOnMainThread);
}

TEST(QRRecognitionViewController, ThePreviewIsAMirrorImage)
{
    QRRecognitionViewController view(nullptr, std::make_shared<CountingDetector>());
    view.show();
    QImage picture(640, 480, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // The temporary painter ends with this statement, before the picture is used. Black covers the
    // left half, x from 0 to 319.
    QPainter(&picture).fillRect(0, 0, 320, 480, Qt::black);
    ASSERT_TRUE(showFrame(view, picture));
    const QImage shown = view.imageView()->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    // An eighth and seven eighths of the width keep clear of the edge in the middle, where scaling
    // may blend the halves. Unmirrored, the two values would be swapped.
    EXPECT_EQ(qGray(shown.pixel(shown.width() / 8, shown.height() / 2)), 255);
    EXPECT_EQ(qGray(shown.pixel(shown.width() * 7 / 8, shown.height() / 2)), 0);
}

class QRCameraWindow : public test::DocumentWindowsTest {};

TEST_F(QRCameraWindow, OneWindowADocumentWhichClosesOnTheBillAndOpensItsPayment)
{
    account(u"Hauptkonto"_s, true);
    // The second call must find the window of the first and not open another.
    document->importFromCamera();
    document->importFromCamera();
    const auto cameras = windows<QRCameraWindowController>();
    ASSERT_EQ(cameras.size(), 1);
    // The window closes itself during the wait below; the pointer then turns null and the lambda
    // stops using it.
    QPointer<QRCameraWindowController> camera = cameras.first();
    EXPECT_EQ(camera->windowTitle().left(10),
              LocalizedStrings::lookup(u"import_qr.camera.title"_s).left(10));

    // Two bills held up together are two invoices: each opens.
    int speck = 0;
    // Each round sends a picture with a new speck, since a single frame might be passed over. The
    // wait ends when the camera window is gone, not when a bill is reported.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (camera)
                camera->recognitionViewController()->videoSink()->setVideoFrame(
                    frameOf(cameraPicture(
                        {billPayload(u"Kamera AG"_s), billPayload(u"Zweite AG"_s)}, 3, ++speck)));
            settle();
            return windows<QRCameraWindowController>().isEmpty();
        },
        10'000));
    QStringList creditors;
    for (PaymentDetailsWindowController *opened : windows<PaymentDetailsWindowController>()) {
        auto *details =
            qobject_cast<PaymentDetailsViewController *>(opened->contentViewController());
        ASSERT_NE(details, nullptr);
        creditors.append(details->paymentViewModel()->firstAddress()->name());
        EXPECT_EQ(details->paymentViewModel()->amount(),
                  *platform::Decimal::fromString(u"199.95"_s));
    }
    // The order in which the two payments open is not part of what is checked.
    creditors.sort();
    EXPECT_EQ(creditors, (QStringList{u"Kamera AG"_s, u"Zweite AG"_s}));
}

TEST_F(QRCameraWindow, WithoutACameraTheMenuItemIsDisabledAndSaysWhy)
{
    if (QRRecognitionViewController::hasVideoDevice())
        GTEST_SKIP() << "this machine has a camera";
    account(u"Hauptkonto"_s, true);
    document->makeWindowControllers();
    MenuDispatcher dispatcher;
    dispatcher.setActiveTarget([this]() -> MenuTarget * { return document.get(); });
    // The answer is an optional, so comparing it with false also fails when the document gives no
    // answer at all.
    EXPECT_EQ(document->validate(u"qrImportScanFromCamera"_s, windowItemTag), false);
    EXPECT_EQ(document->validate(u"qrImportSelectFile"_s, windowItemTag), true);

    QWidget window;
    QMenuBar *bar = MenuFactory::makeMenuBar(&window, dispatcher);
    auto *menu = bar->findChild<QMenu *>(u"general.menu.payments"_s);
    ASSERT_NE(menu, nullptr);
    // The menu is never opened here, so its signal is emitted by hand to bring the items up to
    // date before they are looked at.
    Q_EMIT menu->aboutToShow();
    QAction *camera = menu->findChild<QAction *>(u"qrImportScanFromCamera"_s);
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->isEnabled());
    EXPECT_EQ(camera->toolTip(), LocalizedStrings::lookup(u"import_qr.camera.no_camera"_s));
    QAction *file = menu->findChild<QAction *>(u"qrImportSelectFile"_s);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->isEnabled());
    // An enabled item has no reason to give: its tooltip is just its text.
    EXPECT_EQ(file->toolTip(), file->text());
}

} // namespace
} // namespace tarnwick
