#include "qrbilldroptarget.h"

#include "qrdroppingview.h"

#include <qrreading/qrbillimagereader.h>
#include <qrreading/qrcodedescription.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Picture data that other programs hand over in formats Qt's readers do not list.
const QStringList &heifMimeTypes()
{
    static const QStringList types{u"image/heic"_s, u"image/heif"_s, u"image/avif"_s};
    return types;
}

// Reads the picture that \a data carries as image data (not as a file); none when it carries
// none. Only bytes and implicitly shared images are taken along, so the work may run on any
// thread after \a data is gone.
std::function<QRBillImageReader::Result(const QRBillImageReader &)> imageOf(const QMimeData *data)
{
    if (!data)
        return {};
    QStringList types = heifMimeTypes();
    for (const QByteArray &type : QImageReader::supportedMimeTypes())
        types.append(QString::fromLatin1(type));
    for (const QString &type : std::as_const(types)) {
        if (data->hasFormat(type))
            // As a file would be: every page of a TIFF, a HEIF photo.
            return [bytes = data->data(type)](const QRBillImageReader &reader) {
                return reader.decode(bytes);
            };
    }
    if (data->hasImage())
        return [image = qvariant_cast<QImage>(data->imageData())](const QRBillImageReader &reader) {
            return reader.read(image);
        };
    return {};
}

bool hasImageData(const QMimeData *data)
{
    if (!data)
        return false;
    if (data->hasImage())
        return true;
    for (const QString &type : heifMimeTypes())
        if (data->hasFormat(type))
            return true;
    for (const QByteArray &type : QImageReader::supportedMimeTypes())
        if (data->hasFormat(QString::fromLatin1(type)))
            return true;
    return false;
}

} // namespace

QRBillDropTarget::QRBillDropTarget(QWidget *window, std::function<void(const QRBill &)> open,
                                   QRBillFileServices services)
    : QObject(window)
    , m_window(window)
    , m_open(std::move(open))
    , m_services(services.completed())
{
    if (!window)
        return;
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

std::optional<QString> QRBillDropTarget::importableFile(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return std::nullopt;
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile() || !QRBillImageReader::canRead(url.toLocalFile()))
        return std::nullopt;
    return url.toLocalFile();
}

bool QRBillDropTarget::readQRBill(const QMimeData *data)
{
    std::function<QRBillImageReader::Result(const QRBillImageReader &)> readImage = imageOf(data);
    if (!readImage)
        return false;
    // A photo of many megapixels takes seconds to decode and read.
    readQRBillInBackground(
        m_window,
        [detector = m_services.detector, readImage = std::move(readImage)](std::stop_token stop) {
            QRBillImageReader reader(detector);
            reader.setStopToken(std::move(stop));
            return readImage(reader);
        },
        [this,
         guarded = QPointer<QRBillDropTarget>(this)](const QRBillImageReader::Result &result) {
            if (!guarded)
                return;
            if (!result.bills.isEmpty()) {
                openEach(result.bills, m_open);
                return;
            }
            AlertDescription alert;
            alert.messageText = LocalizedStrings::importQrFromPhoneErrorTitle();
            // What the codes are, when there are some.
            alert.informativeText = result.foundCode()
                                        ? QRCodeDescription::ofCodes(result.otherCodes)
                                        : LocalizedStrings::importQrFromPhoneErrorNoQr();
            m_services.showAlert(m_window, alert);
        });
    return true;
}

bool QRBillDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        if (importableFile(drag->mimeData())) {
            if (!m_dropView)
                m_dropView = new QRDroppingView(m_window);
            m_dropView->label()->setText(LocalizedStrings::dragNDropQrImport());
            m_dropView->showOver(m_window);
        } else if (!hasImageData(drag->mimeData())) {
            drag->ignore();
            return true;
        }
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        removeDropView();
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (const std::optional<QString> path = importableFile(drop->mimeData())) {
            importQRBillFile(m_window, *path, m_open, m_services);
        } else {
            removeDropView();
            if (!readQRBill(drop->mimeData())) {
                drop->ignore();
                return true;
            }
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

void QRBillDropTarget::removeDropView()
{
    delete m_dropView;
}

} // namespace tarnwick
