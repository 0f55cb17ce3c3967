#pragma once

#include <QList>
#include <QWidget>

namespace tarnwick {

class PaymentSnapshotView;

/// The pile of cards of the details pane: every picture lies centred on the others, the later
/// ones on top, over the window's background colour.
class PaymentsReadonlyContainerView final : public QWidget {
    Q_OBJECT

public:
    explicit PaymentsReadonlyContainerView(QWidget *parent = nullptr);

    QList<PaymentSnapshotView *> views() const { return m_views; }
    /// Replaces the pictures; the container owns the new ones and drops the old ones.
    void setViews(const QList<PaymentSnapshotView *> &views);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<PaymentSnapshotView *> m_views;
};

} // namespace tarnwick
