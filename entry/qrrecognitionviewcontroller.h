#pragma once

#include <rules/qrbill.h>

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QCamera;
class QCameraDevice;
class QComboBox;
class QLabel;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace tarnwick {

class QRCodeDetector;

/// The content of the camera window: the mirrored picture of a camera, a choice of camera when
/// there are several, and the QR reading of its frames. Frames are read off the main thread,
/// one at a time and at most every `readingInterval`, so that a slow reading neither blocks
/// the window nor piles up frames; the others only show in the preview. The first frame with
/// a QR bill emits `billFound`, once.
class QRRecognitionViewController final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds readingInterval{200};

    /// Starts the system's default camera, or the first; with no detector, the one of the
    /// application.
    explicit QRRecognitionViewController(QWidget *parent = nullptr,
                                         std::shared_ptr<const QRCodeDetector> detector = {});
    ~QRRecognitionViewController() override;

    /// Whether the system has a camera.
    static bool hasVideoDevice();
    /// Why a QR bill cannot be read from a camera now; empty when a camera is there.
    static QString unavailableReason();

    /// Where the frames of the camera arrive.
    QVideoSink *videoSink() const { return m_sink; }
    QComboBox *popupButton() const { return m_popupButton; }
    QLabel *imageView() const { return m_imageView; }
    /// Says what the window waits for, or what went wrong with the camera.
    QLabel *statusLabel() const { return m_statusLabel; }

Q_SIGNALS:
    void billFound(const tarnwick::QRBill &bill);

private:
    void startCapture(const QCameraDevice &device);
    void selectedDeviceChanged(int index);
    void showFrame(const QVideoFrame &frame);
    void readingFinished();

    std::shared_ptr<const QRCodeDetector> m_detector;
    /// The cameras offered, by their ids, in the order of the choice.
    QByteArrayList m_devices;
    QMediaCaptureSession *m_captureSession = nullptr;
    QCamera *m_camera = nullptr;
    QVideoSink *m_sink = nullptr;
    QComboBox *m_popupButton = nullptr;
    QLabel *m_imageView = nullptr;
    QLabel *m_statusLabel = nullptr;
    QFutureWatcher<std::optional<QRBill>> m_reading;
    QElapsedTimer m_sinceReading;
    bool m_found = false;
};

} // namespace tarnwick
