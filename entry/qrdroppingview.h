#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tarnwick {

/// The overlay that covers a window while a QR-bill file hovers over it or is being read: a
/// line of text in the middle, "drag_n_drop.qr.import" at first.
class QRDroppingView final : public QWidget {
    Q_OBJECT

public:
    explicit QRDroppingView(QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    /// Gives up the reading the overlay stands for; shown only while a file is being read.
    QPushButton *cancelButton() const { return m_cancelButton; }

    /// Covers \a window, above its other children, and follows its size.
    void showOver(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_label = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

} // namespace tarnwick
