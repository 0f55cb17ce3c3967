#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace tarnwick {

/// The view of the details pane: the pile of cards in a scroll area, or, without cards, the
/// grey placeholder text on the pane's backdrop.
class PaymentListDetailsView final : public QWidget {
    Q_OBJECT

public:
    /// The placeholder's largest and smallest size in points: it shrinks to stay on one line
    /// in a narrow pane and wraps only below the smallest size.
    static constexpr int placeholderPointSize = 30;
    static constexpr int smallestPlaceholderPointSize = 12;

    explicit PaymentListDetailsView(QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    /// Shows \a content in the scroll area, as wide as the area; the old content goes.
    void setContent(QWidget *content);
    bool isContentAvailable() const { return m_isContentAvailable; }
    /// Shows the cards, or the placeholder.
    void setContentAvailable(bool available);

    QLabel *label() const { return m_label; }
    QScrollArea *scroll() const { return m_scroll; }
    QWidget *vibrantView() const { return m_vibrantView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitPlaceholder();

    QPointer<QWidget> m_content;
    bool m_isContentAvailable = false;
    QLabel *m_label = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_vibrantView = nullptr;
    QStackedLayout *m_stack = nullptr;
};

} // namespace tarnwick
