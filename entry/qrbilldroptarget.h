#pragma once

#include "qrbillfileimport.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QMimeData;

namespace tarnwick {

class QRDroppingView;

/// Lets a window take QR bills dropped on it. An image or PDF file shows an overlay while it
/// hovers and is read like a chosen file once dropped; image data (a picture handed over by
/// another program, such as one from a phone) is read the same way, with alerts that speak of a
/// phone when it holds no bill.
class QRBillDropTarget final : public QObject {
    Q_OBJECT

public:
    /// Makes \a window accept drops; the target belongs to the window. \a open runs with each
    /// bill read.
    QRBillDropTarget(QWidget *window, std::function<void(const QRBill &)> open,
                     QRBillFileServices services = {});

    /// The local image or PDF file that \a data carries first; nothing for anything else.
    static std::optional<QString> importableFile(const QMimeData *data);

    /// Reads the image of \a data off the main thread under the overlay: false when it holds
    /// none; otherwise true, and its bills open, or an alert says what it held, once it is read.
    bool readQRBill(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void removeDropView();

    QWidget *m_window;
    std::function<void(const QRBill &)> m_open;
    QRBillFileServices m_services;
    QPointer<QRDroppingView> m_dropView;
};

} // namespace tarnwick
