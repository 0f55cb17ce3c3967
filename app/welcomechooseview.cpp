/*
 * Draws a clickable tile and handles its mouse input like a button. A left press starts tracking,
 * moves switch the highlight as the pointer leaves and returns, and the release ends tracking and
 * runs the action if it happens inside. setHighlighted() is the one place that changes the
 * highlight and recolours the labels.
 */
#include "welcomechooseview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QLabel *makeLabel(int pointSize, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // Mouse events pass through the label to the tile, so a press on the text counts as a press on
    // the tile.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

WelcomeChooseView::WelcomeChooseView(QWidget *parent)
    : QWidget(parent)
    , m_iconView(new QLabel(this))
    , m_titleLabel(makeLabel(14, QFont::Bold, this))
    , m_detailsLabel(makeLabel(10, QFont::Thin, this))
{
    m_iconView->setFixedSize(42, 42);
    m_iconView->setScaledContents(true);
    m_iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *labels = new QVBoxLayout;
    labels->setSpacing(0);
    labels->addWidget(m_titleLabel);
    labels->addWidget(m_detailsLabel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 20, 0);
    layout->setSpacing(10);
    layout->addWidget(m_iconView, 0, Qt::AlignVCenter);
    layout->addLayout(labels, 1);
    updateColors();
}

void WelcomeChooseView::setIcon(const QPixmap &icon)
{
    m_iconView->setPixmap(icon);
}

void WelcomeChooseView::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
}

QString WelcomeChooseView::title() const
{
    return m_titleLabel->text();
}

void WelcomeChooseView::setDetails(const QString &details)
{
    m_detailsLabel->setText(details);
}

QString WelcomeChooseView::details() const
{
    return m_detailsLabel->text();
}

void WelcomeChooseView::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    updateColors();
}

// The alpha values are out of 255: 128 is about half opaque and 77 about 30 percent, so both
// labels fade while highlighted.
void WelcomeChooseView::updateColors()
{
    m_titleLabel->setStyleSheet(m_highlighted ? u"color: rgba(0, 0, 0, 128);"_s
                                              : u"color: black;"_s);
    m_detailsLabel->setStyleSheet(m_highlighted ? u"color: rgba(0, 0, 0, 77);"_s
                                                : u"color: rgba(0, 0, 0, 128);"_s);
}

void WelcomeChooseView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_tracking = true;
    setHighlighted(true);
}

// Qt keeps sending moves to the pressed widget even outside its area, which is how leaving it is
// noticed.
void WelcomeChooseView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_tracking)
        setHighlighted(rect().contains(event->position().toPoint()));
}

void WelcomeChooseView::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button during a left press does not end the tracking.
    if (!m_tracking || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_tracking = false;
    const bool inside = rect().contains(event->position().toPoint());
    setHighlighted(false);
    // The action comes last, after the state is reset, so no member is touched once it has run.
    if (inside && m_action)
        m_action();
}

} // namespace tarnwick
