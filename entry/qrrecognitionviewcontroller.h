#pragma once

#include <rules/qrbill.h>

#include <QByteArrayList>
#include <QImage>
#include <QList>
#include <QWidget>

#include <chrono>
#include <memory>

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
/// there are several, and the QR reading of its frames. Frames are turned into pictures and
/// read off the main thread, whichever thread the camera delivers them on: one frame at a time
/// is converted for the preview, frames that come meanwhile are dropped, and a frame is read
/// for codes at most every `readingInterval` and never while another is read. The first frame
/// with QR bills emits `billsFound`, once; a frame with other codes says what they are.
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
    /// Says what the window waits for, what the codes in front of the camera are, or what went
    /// wrong with the camera.
    QLabel *statusLabel() const { return m_statusLabel; }
    /// The least time between the starts of two readings; `readingInterval` unless changed.
    void setReadingInterval(std::chrono::milliseconds interval);

Q_SIGNALS:
    void billsFound(const QList<tarnwick::QRBill> &bills);
    /// A frame has been read for codes, on the main thread, after its outcome is shown.
    void frameRead();

private:
    class FramePipeline;

    void startCapture(const QCameraDevice &device);
    void selectedDeviceChanged(int index);
    void showPreview(const QImage &preview);
    void showReading(const QList<QRBill> &bills, const QStringList &otherCodes);

    /// Shared with the work on other threads, which may outlast the window by one frame.
    std::shared_ptr<FramePipeline> m_pipeline;
    /// The cameras offered, by their ids, in the order of the choice.
    QByteArrayList m_devices;
    QMediaCaptureSession *m_captureSession = nullptr;
    QCamera *m_camera = nullptr;
    QVideoSink *m_sink = nullptr;
    QComboBox *m_popupButton = nullptr;
    QLabel *m_imageView = nullptr;
    QLabel *m_statusLabel = nullptr;
    bool m_found = false;
};

} // namespace tarnwick
