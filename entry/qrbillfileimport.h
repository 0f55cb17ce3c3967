#pragma once

#include <qrreading/qrbillimagereader.h>
#include <rules/qrbill.h>

#include <QString>

#include <functional>
#include <memory>
#include <stop_token>

class QWidget;

namespace tarnwick {

struct AlertDescription;
class QRCodeDetector;

/// What reading a QR-bill file needs from the system; an empty member takes the default.
struct QRBillFileServices {
    /// Lets the user choose one image or PDF file, as a sheet of \a window; \a chosen runs with
    /// its path on OK only.
    using ChooseFile =
        std::function<void(QWidget *window, std::function<void(const QString &path)> chosen)>;
    /// Shows \a alert as a sheet of \a window; nothing follows its button.
    using ShowAlert = std::function<void(QWidget *window, const AlertDescription &alert)>;

    ChooseFile chooseFile;
    ShowAlert showAlert;
    std::shared_ptr<const QRCodeDetector> detector;

    /// These services with the file dialog and the window-modal alert of the application in
    /// place of empty members.
    QRBillFileServices completed() const;
};

/// Runs \a open with each of \a bills, in order.
void openEach(const QList<QRBill> &bills, const std::function<void(const QRBill &)> &open);

/// Lets the user choose an image or PDF of a QR bill for \a window and reads it with
/// `importQRBillFile`; a choice that is no readable image or PDF ends with an alert.
void chooseQRBillFile(QWidget *window, std::function<void(const QRBill &)> open,
                      QRBillFileServices services = {});

/// Reads the file at \a path off the main thread while an overlay covers \a window, running
/// \a open with each QR bill of the picture or of every page of a document as soon as its page
/// gives it, and at the end says which pages could not be searched; or shows an alert that says
/// what the file held instead: no QR code, codes that are no valid bill, a PDF locked by a
/// password. Nothing more opens once the reading is cancelled or \a window is gone.
void importQRBillFile(QWidget *window, const QString &path,
                      std::function<void(const QRBill &)> open, QRBillFileServices services = {});

/// Runs \a read off the main thread while an overlay over \a window says that a QR bill is
/// being read, then \a done with its result on the main thread; nothing follows when \a window
/// is gone by then. The overlay's cancel button takes it away at once and asks \a read, by its
/// stop token, to end; \a done is not run then.
void readQRBillInBackground(QWidget *window,
                            std::function<QRBillImageReader::Result(std::stop_token stop)> read,
                            std::function<void(const QRBillImageReader::Result &)> done);

} // namespace tarnwick
