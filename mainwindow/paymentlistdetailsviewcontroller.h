#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tarnwick {

class Payment;

/// The pane beside the payments list: a short read-only summary of the last three selected
/// payments (international cash payments have no form to show), or a grey placeholder. It
/// keeps only texts, never the payments themselves.
class PaymentListDetailsViewController final : public QWidget {
    Q_OBJECT

public:
    /// At most this many payments are summed up.
    static constexpr int maximumShown = 3;

    explicit PaymentListDetailsViewController(QWidget *parent = nullptr);

    /// Shows the last `maximumShown` of \a payments; none empties the pane.
    void setPayments(const QList<Payment *> &payments);
    /// The summaries shown, top to bottom.
    QStringList summaries() const;
    /// Whether summaries are shown rather than the placeholder.
    bool isContentAvailable() const;

private:
    QVBoxLayout *m_cards = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_placeholder = nullptr;
};

} // namespace tarnwick
