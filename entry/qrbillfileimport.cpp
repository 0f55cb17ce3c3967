#include "qrbillfileimport.h"

#include "qrdroppingview.h"

#include <qrreading/qrbillimagereader.h>
#include <qrreading/qrcodedescription.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString nameFilter()
{
    // HEIF photos are read with libheif, which Qt's image readers do not list.
    QStringList patterns{u"*.pdf"_s, u"*.heic"_s, u"*.heif"_s};
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(u"*."_s + QString::fromLatin1(format));
    return patterns.join(u' ');
}

void chooseFileWithDialog(QWidget *window, std::function<void(const QString &)> chosen)
{
    auto *dialog = new QFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(nameFilter());
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen = std::move(chosen)](const QString &path) {
                         if (!path.isEmpty())
                             chosen(path);
                     });
    dialog->open();
}

void showAlertAsSheet(QWidget *window, const AlertDescription &description)
{
    QMessageBox *alert = makeAlert(description, window).release();
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    alert->open();
}

AlertDescription alert(const QString &title, const QString &message)
{
    AlertDescription description;
    description.messageText = title;
    description.informativeText = message;
    description.buttons = {LocalizedStrings::generalButtonOk()};
    return description;
}

AlertDescription fileErrorAlert()
{
    return alert(LocalizedStrings::importQrFileErrorTitle(),
                 LocalizedStrings::importQrFileErrorMessage());
}

// The bills of one file that have been opened; used on the main thread only.
struct BillOpening {
    QPointer<QWidget> window;
    bool hasWindow = false;
    std::function<void(const QRBill &)> open;
    QList<QRBill> opened;

    void openOnce(const QRBill &bill)
    {
        if ((hasWindow && !window) || opened.contains(bill))
            return;
        opened.append(bill);
        if (open)
            open(bill);
    }
};

} // namespace

void openEach(const QList<QRBill> &bills, const std::function<void(const QRBill &)> &open)
{
    // Two bills in one picture are two invoices; each opens, so that neither is lost unseen.
    if (open)
        for (const QRBill &bill : bills)
            open(bill);
}

QRBillFileServices QRBillFileServices::completed() const
{
    QRBillFileServices services = *this;
    if (!services.chooseFile)
        services.chooseFile = chooseFileWithDialog;
    if (!services.showAlert)
        services.showAlert = showAlertAsSheet;
    return services;
}

void chooseQRBillFile(QWidget *window, std::function<void(const QRBill &)> open,
                      QRBillFileServices services)
{
    services = services.completed();
    QPointer<QWidget> guarded(window);
    services.chooseFile(
        window, [guarded, window, open = std::move(open), services](const QString &path) mutable {
            if (window && !guarded)
                return;
            if (!QRBillImageReader::canRead(path)) {
                services.showAlert(window, fileErrorAlert());
                return;
            }
            importQRBillFile(window, path, std::move(open), std::move(services));
        });
}

void importQRBillFile(QWidget *window, const QString &path,
                      std::function<void(const QRBill &)> open, QRBillFileServices services)
{
    services = services.completed();
    QFile file(path);
    // An unreadable or oversized file gets the same alert as one that is no image, rather than
    // ending without a word.
    const auto refuse = [&] {
        if (window)
            delete window->findChild<QRDroppingView *>(QString(), Qt::FindDirectChildrenOnly);
        services.showAlert(window, fileErrorAlert());
    };
    if (!file.open(QIODevice::ReadOnly) || file.size() > QRBillImageReader::maximumFileSize) {
        refuse();
        return;
    }
    const QByteArray data = file.readAll();
    if (data.size() != file.size()) {
        refuse();
        return;
    }

    // A long letter's first bill opens as soon as its page gives it, while the later pages
    // are searched; the end of the reading opens the bills not opened yet. Both run on the main
    // thread, in either order, and open each bill once.
    const auto opening = std::make_shared<BillOpening>();
    opening->window = window;
    opening->hasWindow = window != nullptr;
    opening->open = std::move(open);
    readQRBillInBackground(
        window,
        [detector = services.detector, data, opening](std::stop_token stop) {
            QRBillImageReader reader(detector);
            reader.setStopToken(stop);
            reader.setBillFound([opening, stop](const QRBill &bill) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [opening, stop, bill] {
                        // Nothing opens once the user cancelled or the window is gone.
                        if (!stop.stop_requested())
                            opening->openOnce(bill);
                    },
                    Qt::QueuedConnection);
            });
            return reader.decode(data);
        },
        [window, opening, services](const QRBillImageReader::Result &result) {
            if (result.bills.isEmpty()) {
                // Says what the file held instead: no code, or what its codes are, and how far
                // a long document was searched.
                services.showAlert(window, alert(LocalizedStrings::importQrImportErrorTitle(),
                                                 QRCodeDescription::ofReading(result)));
                return;
            }
            for (const QRBill &bill : result.bills)
                opening->openOnce(bill);
            // A letter may carry bills on pages that were not searched: the user hears which.
            if (result.leftPages())
                services.showAlert(
                    window,
                    alert(LocalizedStrings::lookup(u"import_qr.search.more_bills_title"_s),
                          LocalizedStrings::formatValue(u"import_qr.search.more_bills"_s,
                                                        QRCodeDescription::ofLeftPages(result))));
        });
}

void readQRBillInBackground(QWidget *window,
                            std::function<QRBillImageReader::Result(std::stop_token stop)> read,
                            std::function<void(const QRBillImageReader::Result &)> done)
{
    std::stop_source stop;
    QPointer<QRDroppingView> overlay;
    if (window) {
        // A drop brings its overlay along; a chosen file gets a new one.
        overlay = window->findChild<QRDroppingView *>(QString(), Qt::FindDirectChildrenOnly);
        if (!overlay)
            overlay = new QRDroppingView(window);
        overlay->label()->setText(LocalizedStrings::dragNDropQrProcessing());
        overlay->cancelButton()->show();
        // Cancelling frees the window at once; the reading stops at its next step, unseen.
        QObject::connect(overlay->cancelButton(), &QPushButton::clicked, overlay,
                         [stop, overlay]() mutable {
                             stop.request_stop();
                             overlay->setParent(nullptr);
                             overlay->deleteLater();
                         });
        overlay->showOver(window);
    }
    QPointer<QWidget> guarded(window);
    auto *watcher = new QFutureWatcher<QRBillImageReader::Result>();
    if (overlay)
        watcher->setParent(overlay);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, overlay, guarded, window, cancelled = stop.get_token(),
                      done = std::move(done)]() {
                         const QRBillImageReader::Result result = watcher->result();
                         if (overlay) {
                             // Out of the window at once, so that a next file gets an overlay of
                             // its own.
                             overlay->setParent(nullptr);
                             overlay->deleteLater();
                         } else
                             watcher->deleteLater();
                         // A reading the user cancelled may still have ended with a bill before
                         // it saw the stop; what it found is not opened.
                         if ((window && !guarded) || cancelled.stop_requested())
                             return;
                         if (done)
                             done(result);
                     });
    watcher->setFuture(QtConcurrent::run(
        [read = std::move(read), token = stop.get_token()] { return read(token); }));
}

} // namespace tarnwick
