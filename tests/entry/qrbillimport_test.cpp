/*
 * Drives the import of QR bills from files, drops and pasted data end to end against a window that
 * is never shown, with the file chooser and the alerts replaced by callbacks that record what
 * happens. A test starts a reading, looks at the overlay that must then cover the window, and lets
 * the event loop run until the reading reports back. Results land in the shared lists of opened
 * bills and alerts, and the callbacks also quit the shared loop. Because the lists keep their
 * content, a test with several readings has to clear them in between, or the next wait ends too
 * early.
 */
#include <support/qrreading/qrpictures.h>
#include <support/testenvironment.h>

#include <entry/qrbilldroptarget.h>
#include <entry/qrbillfileimport.h>
#include <qrreading/qrbillimagereader.h>
#include <qrreading/qrcodedetector.h>
#include <entry/qrdroppingview.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::billPayload;
using test::encoded;
using test::heic;
using test::pdf;
using test::png;
using test::qrImage;
using test::sideBySide;

// Gives empty bytes when the fixture cannot be opened, without failing here; the case that uses it
// would then work on an empty file.
QByteArray lockedPDF()
{
    QFile file(test::fixturesFolder() + u"/qrbill/locked.pdf"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A window that reads QR-bill files with a chooser and alerts that are noted.
class QRBillFileImportTest : public ::testing::Test {
protected:
    // The replaced services capture the fixture, so they must not be called after it is gone.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        window.resize(400, 300);
        // The chooser answers within the call, before chooseQRBillFile() returns. An empty path
        // stands for a cancelled chooser: the attempt is counted, but the callback is not called.
        services.chooseFile = [this](QWidget *, std::function<void(const QString &)> chosen) {
            ++choices;
            if (!chosenPath.isEmpty())
                chosen(chosenPath);
        };
        // Each alert must belong to the window under test. Quitting the loop has no effect while
        // it is not running, which is why finish() looks at the lists first.
        services.showAlert = [this](QWidget *parent, const AlertDescription &alert) {
            EXPECT_EQ(parent, &window);
            alerts.append(alert);
            loop.quit();
        };
    }

    // Writes the content to the temporary folder and returns its path. The local QFile closes on
    // return, so the bytes are on disk before a reader opens the path; a name used twice replaces
    // the earlier file.
    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }

    // The path has to be set before the call, as the chooser reads it at once. A successful
    // reading reports later through the event loop, so callers look at the overlay directly after
    // this and then wait with finish() or finishReading().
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
        // A result may already be there, as with an alert raised during choose(). Its quit() came
        // before exec() and is lost, so entering the loop now would last until the timer fires.
        if (!opened.isEmpty() || !alerts.isEmpty())
            return;
        // The loop is the receiver of the timer, so a timer still pending at the end of the test
        // goes with the fixture.
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Runs the event loop until the reading has ended and its overlay has left the window.
    void finishReading()
    {
        // Waits for the overlay to go, not for a bill: a file can report several bills, and no
        // callback tells which is the last. The wait processes events while it polls, so bills are
        // delivered during it.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return window.findChild<QRDroppingView *>() == nullptr; }, 60'000));
    }

    // Builds the whole alert expected, its single OK button included, because the tests compare
    // complete descriptions and not just the texts.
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
    // Empty means that the user cancels the chooser.
    QString chosenPath;
    int choices = 0;
    // Bills in the order they were delivered; nothing here removes duplicates.
    QList<QRBill> opened;
    QList<AlertDescription> alerts;
    // Shared by finish() and the callbacks: whichever of a bill, an alert or the time limit comes
    // first ends it.
    QEventLoop loop;
};

TEST_F(QRBillFileImportTest, OpensTheBillOfAChosenImageWhileTheOverlaySaysItIsWorking)
{
    choose(file(u"bill.png"_s, png(qrImage(billPayload(u"Chosen AG"_s)))));
    // No event has been processed yet, so the overlay must have been put up within the call
    // itself.
    auto *overlay = window.findChild<QRDroppingView *>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->label()->text(), LocalizedStrings::dragNDropQrProcessing());
    // The overlay covers the full 400 by 300 of the window, not just a part of it.
    EXPECT_EQ(overlay->geometry(), window.rect());

    finish();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].creditorAddress.name, u"Chosen AG"_s);
    EXPECT_TRUE(alerts.isEmpty());
    // A widget released with deleteLater() stays a child of the window until its deferred deletion
    // is delivered. That is forced here, since no event loop runs any more.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);
}

TEST_F(QRBillFileImportTest, CancelFreesTheWindowAtOnceAndStopsTheReading)
{
    // Atomic because the reading sets it on a worker thread while the test polls it on its own.
    std::atomic<bool> stopSeen = false;
    bool done = false;
    readQRBillInBackground(
        &window,
        [&stopSeen](std::stop_token stop) {
            // A reading that lasts until it is stopped; the bound only keeps a fault finite.
            std::mutex mutex;
            // The variant that works with any lock is needed here, as it is the one whose waits
            // accept a stop token.
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            // The predicate stays false, so a notification could not end the wait: it ends by the
            // stop request or by the bound.
            never.wait_for(lock, stop, std::chrono::seconds(60), [] { return false; });
            // Tells the two ends apart: after the bound ran out no stop was requested, and the
            // flag stays false.
            stopSeen = stop.stop_requested();
            QRBillImageReader::Result late;
            // The late result has content, so it cannot go missing merely for being empty.
            late.otherCodes = {u"late"_s};
            return late;
        },
        [&done](const QRBillImageReader::Result &) { done = true; });
    auto *overlay = window.findChild<QRDroppingView *>();
    ASSERT_NE(overlay, nullptr);
    ASSERT_FALSE(overlay->cancelButton()->isHidden());
    QTest::mouseClick(overlay->cancelButton(), Qt::LeftButton);
    // Checked without processing events first: the overlay must be gone when the click returns,
    // even though the reading may still be running.
    EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&stopSeen] { return stopSeen.load(); }, 10'000));
    // Once the reading has ended, what it would report is on its way: it must not arrive.
    QThreadPool::globalInstance()->waitForDone();
    // The pool is drained before this, so a report that was posted is already in the queue and
    // would be delivered now.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(done);
    EXPECT_TRUE(alerts.isEmpty());

    // A hovering file's overlay offers nothing to cancel.
    QRDroppingView hovering;
    EXPECT_TRUE(hovering.cancelButton()->isHidden());
}

TEST_F(QRBillFileImportTest, EndsWithAnAlertWhenTheFileHoldsNoBill)
{
    // The first four files can be read as a picture or PDF and share the import title, with a text
    // for what was found. The last is neither, and gets the general file error.
    const struct {
        QString name;
        QByteArray content;
        AlertDescription alert;
    } cases[] = {
        // Each says what the file held instead of a bill.
        {u"plain.png"_s, png(qrImage(u"https://example.org/invoices"_s)),
         alert(LocalizedStrings::importQrImportErrorTitle(),
               LocalizedStrings::formatValue(u"import_qr.code.link"_s, u"example.org"_s))},
        {u"girocode.png"_s,
         png(qrImage(u"BCD\n002\n1\nSCT\nBPOTBEB1\nRed Cross\nBE72000000001616\nEUR1"_s)),
         alert(LocalizedStrings::importQrImportErrorTitle(),
               LocalizedStrings::lookup(u"import_qr.code.sepa"_s))},
        {u"blank.pdf"_s, pdf({u""_s}),
         alert(LocalizedStrings::importQrImportErrorTitle(),
               LocalizedStrings::lookup(u"import_qr.code.no_code"_s))},
        {u"locked.pdf"_s, lockedPDF(),
         alert(LocalizedStrings::importQrImportErrorTitle(),
               LocalizedStrings::lookup(u"import_qr.search.locked"_s))},
        {u"notes.txt"_s, "SPC\n0200\n",
         alert(LocalizedStrings::importQrFileErrorTitle(),
               LocalizedStrings::importQrFileErrorMessage())},
    };
    // The alerts are cleared for each case, or finish() would return at once on the previous one.
    // The opened bills are not cleared, because none may appear in any case.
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

TEST_F(QRBillFileImportTest, EachBillOfAPDFOpensAndPagesLeftAreNamed)
{
    // The middle page is blank. It must neither stop the search nor cause an alert once other
    // pages have given bills.
    choose(file(u"letters.pdf"_s,
                pdf({billPayload(u"First AG"_s), u""_s, billPayload(u"Third AG"_s)})));
    // finish() would not do here, as its loop ends with the first bill while later pages are still
    // being read.
    finishReading();
    QStringList creditors;
    for (const QRBill &bill : opened)
        creditors.append(bill.creditorAddress.name);
    // Compared unsorted: bills have to open in page order.
    EXPECT_EQ(creditors, (QStringList{u"First AG"_s, u"Third AG"_s}));
    EXPECT_TRUE(alerts.isEmpty());

    // A page that takes too long to draw may hold another bill: the user hears which it is.
    opened.clear();
    choose(file(u"busy.pdf"_s, test::busyPDF(test::vectorCode(billPayload(u"Second AG"_s)))));
    // The bill opens before the alert, and finish() could stop at the bill. So the wait is for the
    // alert itself.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !alerts.isEmpty(); }, 60'000));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].creditorAddress.name, u"Second AG"_s);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageText,
              LocalizedStrings::lookup(u"import_qr.search.more_bills_title"_s));
    EXPECT_TRUE(alerts[0].informativeText.contains(
        LocalizedStrings::formatValue(u"import_qr.search.not_drawn"_s, u"1"_s)));
}

TEST_F(QRBillFileImportTest, ALongPDFOpensItsFirstBillWhileItsLaterPagesAreSearched)
{
    // A letter of 150 pages whose bill is on the first.
    QStringList pages(150);
    // The other 149 entries stay empty and become blank pages, which keeps the search busy after
    // the bill is found.
    pages[0] = billPayload(u"First AG"_s);
    chosenPath = file(u"long.pdf"_s, pdf(pages));
    bool searching = false;
    // Calls the import directly instead of through choose(), because this test has to act inside
    // the bill callback, while the search is still going on.
    chooseQRBillFile(
        &window,
        [this, &searching](const QRBill &bill) {
            opened.append(bill);
            // The overlay still says that the file is being read; its cancel ends the search.
            auto *overlay = window.findChild<QRDroppingView *>();
            // Visibility is asked relative to the overlay, since the window is never shown and
            // isVisible() would be false for everything in it.
            searching = overlay && overlay->cancelButton()->isVisibleTo(overlay);
            if (overlay)
                QTest::mouseClick(overlay->cancelButton(), Qt::LeftButton);
        },
        services);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !opened.isEmpty(); }, 60'000));
    EXPECT_TRUE(searching);
    // Waits for the cancelled search to end and then delivers what it may have posted, so that the
    // checks below would notice a late bill or alert.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].creditorAddress.name, u"First AG"_s);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);
}

TEST_F(QRBillFileImportTest, EachBillOfAPictureOpens)
{
    choose(file(u"two.png"_s, png(sideBySide(qrImage(billPayload(u"First AG"_s)),
                                             qrImage(billPayload(u"Second AG"_s))))));
    // The loop ends with the first; the second follows at once.
    finish();
    QCoreApplication::processEvents();
    QStringList creditors;
    for (const QRBill &bill : opened)
        creditors.append(bill.creditorAddress.name);
    // Sorted before the comparison, as the order in which the two codes of one picture are found
    // is left open.
    creditors.sort();
    EXPECT_EQ(creditors, (QStringList{u"First AG"_s, u"Second AG"_s}));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(QRBillFileImportTest, CancellingTheChooserDoesNothing)
{
    choose(QString());
    // Shows that the chooser was really asked, so the missing overlay is due to the cancel and not
    // to a call that did nothing.
    EXPECT_EQ(choices, 1);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);
}

TEST_F(QRBillFileImportTest, ADroppedFileShowsTheOverlayAndOpensItsBill)
{
    // Takes effect on the window it is given: the events below go to the window, and the target is
    // not addressed itself.
    QRBillDropTarget target(
        &window,
        [this](const QRBill &bill) {
            opened.append(bill);
            loop.quit();
        },
        services);
    // Sends a drag of one local file into the window and tells whether it was taken. The mime data
    // lives only for this call, so nothing may keep a pointer to it.
    const auto drag = [this](const QString &path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // Cleared first, so that a true answer can only come from a handler that accepted the
        // event.
        enter.ignore();
        QCoreApplication::sendEvent(&window, &enter);
        return enter.isAccepted();
    };

    // A file that is no picture or PDF is refused on entering already, before any drop, even
    // though its text begins like a bill.
    EXPECT_FALSE(drag(file(u"notes.txt"_s, "SPC\n0200\n")));
    EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);

    const QString bill = file(u"bill.png"_s, png(qrImage(billPayload(u"Dropped AG"_s))));
    EXPECT_TRUE(drag(bill));
    auto *overlay = window.findChild<QRDroppingView *>();
    ASSERT_NE(overlay, nullptr);
    // While hovering the overlay invites a drop; after the drop the same kind of overlay says that
    // it is processing.
    EXPECT_EQ(overlay->label()->text(), LocalizedStrings::dragNDropQrImport());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);

    // The leave above ended the first drag, so a new one has to enter before the drop, as in a
    // real sequence.
    EXPECT_TRUE(drag(bill));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(bill)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Looked up anew, because the drop may have replaced the hovering overlay.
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
    // Reads one image as dropped data and waits for the outcome. Without a format it goes in as a
    // decoded image; otherwise as encoded bytes under a matching type, so "WEBP" becomes
    // image/webp. HEIC has its own branch because another helper encodes it.
    const auto read = [&](const QImage &image, const char *format) {
        QMimeData data;
        if (format && std::string_view(format) == "HEIC")
            data.setData(u"image/heic"_s, heic(image));
        else if (format)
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
        // Clearing after the start is fine because results are delivered by the event loop, which
        // has not run since.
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
    // A photo handed over from a phone as HEIC data.
    if (!heic(blank).isEmpty()) {
        // Reached only if the blank image could be encoded; where HEIC cannot be written, the case
        // is left out instead of failing.
        read(qrImage(billPayload(u"HEIC AG"_s), 6), "HEIC");
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].creditorAddress.name, u"HEIC AG"_s);
    }

    // Data without a code gets its own title and text here, unlike the blank PDF chosen as a file
    // above.
    read(blank, "PNG");
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageText, LocalizedStrings::importQrFromPhoneErrorTitle());
    EXPECT_EQ(alerts[0].informativeText, LocalizedStrings::importQrFromPhoneErrorNoQr());
    read(qrImage(u"https://example.org"_s), nullptr);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].informativeText,
              LocalizedStrings::formatValue(u"import_qr.code.link"_s, u"example.org"_s));

    QMimeData text;
    text.setText(billPayload(u"Text AG"_s));
    // Plain text is refused even when it is the complete payload of a bill: the target takes
    // pictures, not their content.
    EXPECT_FALSE(target.readQRBill(&text));
    EXPECT_EQ(window.findChild<QRDroppingView *>(), nullptr);
}

} // namespace
} // namespace tarnwick
