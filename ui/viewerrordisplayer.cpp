#include "viewerrordisplayer.h"

#include "backgroundcolorsettable.h"
#include "textcontentviewcontroller.h"

#include <QFrame>
#include <QVBoxLayout>

#include <utility>

namespace tarnwick {

ViewErrorDisplayer::ViewErrorDisplayer(QWidget *view, BackgroundColorSettable *settable)
    : m_view(view)
    , m_settable(settable)
{}

void ViewErrorDisplayer::setHint(std::optional<Hint> hint)
{
    const bool hadHint = m_hint.has_value();
    m_hint = std::move(hint);
    // Restoring first keeps prevColor at the colour from before any tint, so that replacing an
    // error by a warning and then clearing brings back the untinted field.
    if (hadHint)
        restoreBackgroundColor();
    if (m_hint) {
        setBackgroundColor(Hint::color(m_hint->state));
        return;
    }
    hideHint();
}

void ViewErrorDisplayer::addTrackingArea()
{
    if (m_view)
        m_tracking = true;
}

void ViewErrorDisplayer::setBackgroundColor(const QColor &color)
{
    if (!m_view) {
        m_prevColor.reset();
        return;
    }
    m_prevColor = m_settable->fieldBackgroundColor();
    m_settable->setFieldBackgroundColor(color);
}

void ViewErrorDisplayer::restoreBackgroundColor()
{
    if (m_view)
        m_settable->setFieldBackgroundColor(m_prevColor);
    m_prevColor.reset();
}

bool ViewErrorDisplayer::isPopoverShown() const
{
    return m_popover && m_popover->isVisible();
}

void ViewErrorDisplayer::showHint()
{
    auto content = std::make_unique<TextContentViewController>();
    content->setStringValue(m_hint ? m_hint->text : QString());
    QWidget *made = makePopover(std::move(content));
    if (m_popover != made)
        delete m_popover.data();
    m_popover = made;
}

void ViewErrorDisplayer::hideHint()
{
    if (isPopoverShown())
        m_popover->hide();
}

QWidget *ViewErrorDisplayer::makePopover(std::unique_ptr<TextContentViewController> content)
{
    if (!m_view || !m_view->isVisible())
        return nullptr;
    // A tool-tip window: it floats over the window, takes no focus and is closed only by us.
    auto *popover = new QFrame(m_view, Qt::ToolTip);
    popover->setAttribute(Qt::WA_ShowWithoutActivating);
    popover->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content.release());
    popover->adjustSize();
    popover->move(m_view->mapToGlobal(QPoint(0, m_view->height())));
    popover->show();
    return popover;
}

void ViewErrorDisplayer::mouseEntered()
{
    // Like a tracking area that is active only in the key window.
    if (!m_tracking || !m_view || !m_view->window()->isActiveWindow())
        return;
    if (m_hint && !isPopoverShown())
        showHint();
}

void ViewErrorDisplayer::mouseExited()
{
    if (m_tracking)
        hideHint();
}

} // namespace tarnwick
