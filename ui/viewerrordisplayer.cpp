#include "viewerrordisplayer.h"

#include "backgroundcolorsettable.h"
#include "textcontentviewcontroller.h"

#include <QApplication>
#include <QFrame>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tarnwick {

namespace {

/// Keeps a popover below its control while the control's window moves, and hides it with the
/// window. A child of the popover, it goes with it.
class PopoverFollower final : public QObject {
public:
    PopoverFollower(QWidget *popover, QWidget *control)
        : QObject(popover)
        , m_popover(popover)
        , m_control(control)
    {
        control->window()->installEventFilter(this);
    }

    void place()
    {
        if (m_control)
            m_popover->move(m_control->mapToGlobal(QPoint(0, m_control->height())));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        case QEvent::Hide:
            m_popover->hide();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_popover;
    QPointer<QWidget> m_control;
};

} // namespace

ViewErrorDisplayer::ViewErrorDisplayer(QWidget *view, BackgroundColorSettable *settable)
    : m_view(view)
    , m_settable(settable)
{}

// The control outlives the connection's context only by its own destructor, in which the focus
// leaves it: the connection goes first.
ViewErrorDisplayer::~ViewErrorDisplayer()
{
    QObject::disconnect(m_focusConnection);
    if (m_popover)
        delete m_popover.data();
}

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
        // A reason given while the user is in the field shows at once.
        if (m_focused && !isPopoverShown())
            showHint();
        return;
    }
    hideHint();
}

void ViewErrorDisplayer::addTrackingArea()
{
    if (!m_view || m_tracking)
        return;
    m_tracking = true;
    m_focusConnection = QObject::connect(qApp, &QApplication::focusChanged, m_view,
                                         [this](QWidget *, QWidget *now) { focusChanged(now); });
    m_focused = hasFocus();
}

bool ViewErrorDisplayer::hasFocus() const
{
    const QWidget *focused = QApplication::focusWidget();
    return m_view && focused && (focused == m_view || m_view->isAncestorOf(focused));
}

void ViewErrorDisplayer::focusChanged(QWidget *focused)
{
    const bool inside = m_view && focused && (focused == m_view || m_view->isAncestorOf(focused));
    if (inside == m_focused)
        return;
    m_focused = inside;
    if (!inside) {
        if (!m_mouseInside)
            hideHint();
        return;
    }
    if (!m_hint)
        return;
    // Later, once a scroll area has brought the control into sight: the popover goes below
    // where the control ends up.
    QTimer::singleShot(0, m_view, [this] {
        if (m_focused && m_hint && !isPopoverShown())
            showHint();
    });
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
    (new PopoverFollower(popover, m_view))->place();
    popover->show();
    return popover;
}

void ViewErrorDisplayer::mouseEntered()
{
    // Like a tracking area that is active only in the key window.
    if (!m_tracking || !m_view || !m_view->window()->isActiveWindow())
        return;
    m_mouseInside = true;
    if (m_hint && !isPopoverShown())
        showHint();
}

void ViewErrorDisplayer::mouseExited()
{
    if (!m_tracking)
        return;
    m_mouseInside = false;
    // The reason stays while the user is still in the field.
    if (!m_focused)
        hideHint();
}

} // namespace tarnwick
