#include "qrrecognitionviewcontroller.h"

#include <qrreading/qrbillimagereader.h>
#include <qrreading/qrcodedescription.h>
#include <qrreading/qrcodedetector.h>
#include <resources/localizedstrings.h>

#include <QCamera>
#include <QCameraDevice>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMutex>
#include <QPixmap>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr QSize previewSize(480, 360);

} // namespace

/// The work on a camera's frames off the main thread: the conversion of each frame into the
/// preview and, now and then, its QR reading. Frames may arrive on any thread; what comes of
/// them goes to the controller through its event queue while it lives.
class QRRecognitionViewController::FramePipeline
    : public std::enable_shared_from_this<FramePipeline> {
public:
    FramePipeline(QRRecognitionViewController *receiver,
                  std::shared_ptr<const QRCodeDetector> detector)
        : m_detector(std::move(detector))
        , m_receiver(receiver)
    {}

    // Takes \a frame when no other is being converted; reads it when no other is being read
    // and the interval since the last reading has passed.
    void offer(const QVideoFrame &frame)
    {
        bool readNow = false;
        {
            const QMutexLocker lock(&m_mutex);
            if (!m_receiver || m_converting || !frame.isValid())
                return;
            m_converting = true;
            readNow = !m_stopped && !m_reading &&
                      (!m_sinceReading.isValid() || m_sinceReading.elapsed() >= m_interval.count());
            if (readNow) {
                m_reading = true;
                m_sinceReading.start();
            }
        }
        QThreadPool::globalInstance()->start(
            [self = shared_from_this(), frame, readNow] { self->process(frame, readNow); });
    }

    // No more results go to the controller: it is going.
    void detach()
    {
        const QMutexLocker lock(&m_mutex);
        m_receiver = nullptr;
    }

    // No more frames are read; the preview goes on.
    void stopReading()
    {
        const QMutexLocker lock(&m_mutex);
        m_stopped = true;
    }

    void setInterval(std::chrono::milliseconds interval)
    {
        const QMutexLocker lock(&m_mutex);
        m_interval = interval;
    }

    void setPreviewSize(QSize size)
    {
        const QMutexLocker lock(&m_mutex);
        m_previewSize = size;
    }

private:
    void process(const QVideoFrame &frame, bool readNow)
    {
        // Decoding a camera's JPEG frame or converting its pixels costs milliseconds; here it
        // costs the main thread nothing.
        const QImage image = frame.toImage();
        QSize size;
        {
            const QMutexLocker lock(&m_mutex);
            size = m_previewSize;
        }
        if (!image.isNull()) {
            // Like a mirror, so that moving the bill to the left moves it left on the screen.
            const QImage preview = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                       .mirrored(true, false);
            deliver([preview](QRRecognitionViewController *view) { view->showPreview(preview); });
        }
        {
            const QMutexLocker lock(&m_mutex);
            m_converting = false;
        }
        if (!readNow)
            return;
        // Camera frames are read at their own size: enlarging them would cost more than the
        // next frame, which comes soon.
        const QRBillImageReader::Result result =
            image.isNull() ? QRBillImageReader::Result()
                           : QRBillImageReader::sort(
                                 m_detector->messages(image, QRCodeDetector::Search::asItCame));
        {
            const QMutexLocker lock(&m_mutex);
            m_reading = false;
        }
        deliver([result](QRRecognitionViewController *view) {
            view->showReading(result.bills, result.otherCodes);
        });
    }

    // Runs \a work with the controller on the main thread, unless it has gone by then.
    template<class Work>
    void deliver(Work work)
    {
        // Posting under the lock keeps the controller from going before the event is queued;
        // its queued events go with it.
        const QMutexLocker lock(&m_mutex);
        if (!m_receiver)
            return;
        QMetaObject::invokeMethod(
            m_receiver, [receiver = m_receiver, work = std::move(work)] { work(receiver); },
            Qt::QueuedConnection);
    }

    const std::shared_ptr<const QRCodeDetector> m_detector;
    QMutex m_mutex;
    QRRecognitionViewController *m_receiver;
    bool m_converting = false;
    bool m_reading = false;
    bool m_stopped = false;
    QElapsedTimer m_sinceReading;
    std::chrono::milliseconds m_interval = readingInterval;
    QSize m_previewSize = previewSize;
};

QRRecognitionViewController::QRRecognitionViewController(
    QWidget *parent, std::shared_ptr<const QRCodeDetector> detector)
    : QWidget(parent)
    , m_pipeline(std::make_shared<FramePipeline>(
          this, detector ? std::move(detector) : std::make_shared<ZXingQRCodeDetector>()))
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
    // Directly on the thread that delivers the frame: the pipeline takes it from there, so a
    // camera that delivers on the main thread costs it no conversion.
    connect(
        m_sink, &QVideoSink::videoFrameChanged, this,
        [pipeline = m_pipeline](const QVideoFrame &frame) { pipeline->offer(frame); },
        Qt::DirectConnection);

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
    // A frame under way ends on its own; its result has nobody left to go to.
    m_pipeline->detach();
    if (m_camera)
        m_camera->stop();
}

bool QRRecognitionViewController::hasVideoDevice()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

QString QRRecognitionViewController::unavailableReason()
{
    return hasVideoDevice() ? QString() : LocalizedStrings::lookup(u"import_qr.camera.no_camera"_s);
}

void QRRecognitionViewController::setReadingInterval(std::chrono::milliseconds interval)
{
    m_pipeline->setInterval(interval);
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

void QRRecognitionViewController::showPreview(const QImage &preview)
{
    if (m_found)
        return;
    m_imageView->setPixmap(QPixmap::fromImage(preview));
    m_pipeline->setPreviewSize(m_imageView->size());
}

void QRRecognitionViewController::showReading(const QList<QRBill> &bills,
                                              const QStringList &otherCodes)
{
    if (m_found)
        return;
    if (bills.isEmpty()) {
        // A code that is no bill keeps the window open and says what it is.
        if (!otherCodes.isEmpty())
            m_statusLabel->setText(QRCodeDescription::ofCodes(otherCodes));
        Q_EMIT frameRead();
        return;
    }
    m_found = true;
    m_pipeline->stopReading();
    if (m_camera)
        m_camera->stop();
    Q_EMIT frameRead();
    Q_EMIT billsFound(bills);
}

} // namespace tarnwick
