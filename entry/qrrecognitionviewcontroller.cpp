#include "qrrecognitionviewcontroller.h"

#include "qrbillimagereader.h"
#include "qrcodedetector.h"

#include <resources/localizedstrings.h>

#include <QCamera>
#include <QCameraDevice>
#include <QComboBox>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr QSize previewSize(480, 360);

} // namespace

QRRecognitionViewController::QRRecognitionViewController(
    QWidget *parent, std::shared_ptr<const QRCodeDetector> detector)
    : QWidget(parent)
    , m_detector(detector ? std::move(detector) : std::make_shared<ZXingQRCodeDetector>())
    , m_captureSession(new QMediaCaptureSession(this))
    , m_sink(new QVideoSink(this))
    , m_popupButton(new QComboBox(this))
    , m_imageView(new QLabel(this))
    , m_statusLabel(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_popupButton);
    layout->addWidget(m_imageView, 1);
    layout->addWidget(m_statusLabel);
    m_imageView->setMinimumSize(previewSize);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);

    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    for (const QCameraDevice &device : devices) {
        m_devices.append(device.id());
        m_popupButton->addItem(device.description());
    }
    m_popupButton->setVisible(m_devices.size() >= 2);
    m_captureSession->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &QRRecognitionViewController::showFrame);
    connect(&m_reading, &QFutureWatcherBase::finished, this,
            &QRRecognitionViewController::readingFinished);

    if (m_devices.isEmpty()) {
        m_statusLabel->setText(unavailableReason());
        return;
    }
    m_statusLabel->setText(LocalizedStrings::lookup(u"import_qr.camera.hint"_s));
    const qsizetype index =
        std::max<qsizetype>(0, m_devices.indexOf(QMediaDevices::defaultVideoInput().id()));
    m_popupButton->setCurrentIndex(int(index));
    startCapture(devices[index]);
    connect(m_popupButton, &QComboBox::currentIndexChanged, this,
            &QRRecognitionViewController::selectedDeviceChanged);
}

QRRecognitionViewController::~QRRecognitionViewController()
{
    if (m_camera)
        m_camera->stop();
    // A reading under way ends on its own; its result has nobody left to go to.
    m_reading.disconnect(this);
}

bool QRRecognitionViewController::hasVideoDevice()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

QString QRRecognitionViewController::unavailableReason()
{
    return hasVideoDevice() ? QString() : LocalizedStrings::lookup(u"import_qr.camera.no_camera"_s);
}

void QRRecognitionViewController::startCapture(const QCameraDevice &device)
{
    if (m_camera) {
        m_camera->stop();
        m_camera->deleteLater();
    }
    m_camera = new QCamera(device, this);
    connect(m_camera, &QCamera::errorOccurred, this,
            [this](QCamera::Error error, const QString &description) {
                if (error == QCamera::NoError)
                    return;
                // The window stays, so that another camera may be chosen.
                m_statusLabel->setText(LocalizedStrings::lookup(u"import_qr.camera.error"_s) +
                                       u'\n' + description);
            });
    m_captureSession->setCamera(m_camera);
    m_camera->start();
}

void QRRecognitionViewController::selectedDeviceChanged(int index)
{
    if (index < 0 || index >= m_devices.size())
        return;
    // A camera unplugged since the window opened is no longer offered by the system.
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        if (device.id() == m_devices[index])
            startCapture(device);
}

void QRRecognitionViewController::showFrame(const QVideoFrame &frame)
{
    if (m_found || !frame.isValid())
        return;
    const QImage image = frame.toImage();
    if (image.isNull())
        return;
    // Like a mirror, so that moving the bill to the left moves it left on the screen.
    m_imageView->setPixmap(QPixmap::fromImage(
        image.mirrored(true, false)
            .scaled(m_imageView->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    if (m_reading.isRunning() ||
        (m_sinceReading.isValid() && m_sinceReading.elapsed() < readingInterval.count()))
        return;
    m_sinceReading.start();
    // Camera frames are read at their own size: enlarging them would cost more than the next
    // frame, which comes soon.
    m_reading.setFuture(QtConcurrent::run([detector = m_detector, image] {
        return QRBillImageReader::firstQRBill(detector->messages(image));
    }));
}

void QRRecognitionViewController::readingFinished()
{
    const std::optional<QRBill> bill = m_reading.result();
    if (!bill || m_found)
        return;
    m_found = true;
    if (m_camera)
        m_camera->stop();
    Q_EMIT billFound(*bill);
}

} // namespace tarnwick
