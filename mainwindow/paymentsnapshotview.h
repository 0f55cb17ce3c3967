#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace tarnwick {

class ReadonlyPaymentDetailsViewController;

/// One card of the details pane: a picture of a read-only payment view on white paper with a
/// soft shadow, tilted by a few degrees. The picture is taken once, when the view is set; the
/// card does not follow later changes of the payment.
class PaymentSnapshotView final : public QWidget {
    Q_OBJECT

public:
    /// The paper, and the room around it that the tilt and the shadow need.
    static constexpr QSize cardSize{800, 550};
    static constexpr int margin = 40;

    explicit PaymentSnapshotView(QWidget *parent = nullptr);

    ReadonlyPaymentDetailsViewController *controller() const;
    /// Takes the picture of \a controller's view at its fitting size.
    void setController(ReadonlyPaymentDetailsViewController *controller);
    /// The picture, at the pixel ratio of the screen it was taken for.
    QImage snapshot() const { return m_snapshot; }

    /// The tilt in degrees, clockwise; a new card lies at a random one from -3.0 to 2.9.
    double angle() const { return m_angle; }
    void setAngle(double angle);

    /// How much the card is shrunk to fit its view: 1 when the whole card with its margin fits.
    double scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<ReadonlyPaymentDetailsViewController> m_controller;
    QImage m_snapshot;
    double m_angle = 0;
};

} // namespace tarnwick
