#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace tarnwick {

namespace {

// What a window manager usually puts around a window, for a window not yet framed.
constexpr QMargins assumedFrame(2, 32, 2, 2);
// Room kept for the window's own margins and menu bar around a scroll area.
constexpr int windowChrome = 64;

QScreen *screenOf(const QWidget *widget)
{
    QScreen *screen = widget ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

QRect fittedGeometry(const QRect &window, const QMargins &frameMargins, const QRect &available)
{
    if (!available.isValid())
        return window;
    const int widthRoom = available.width() - frameMargins.left() - frameMargins.right();
    const int heightRoom = available.height() - frameMargins.top() - frameMargins.bottom();
    QRect fitted(window.topLeft(), QSize(std::min(window.width(), std::max(widthRoom, 1)),
                                         std::min(window.height(), std::max(heightRoom, 1))));
    QRect frame = fitted.marginsAdded(frameMargins);
    if (frame.right() > available.right())
        frame.moveRight(available.right());
    if (frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    if (frame.left() < available.left())
        frame.moveLeft(available.left());
    if (frame.top() < available.top())
        frame.moveTop(available.top());
    return frame.marginsRemoved(frameMargins);
}

void fitOnScreen(QWidget *window)
{
    if (!window)
        return;
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect client = window->geometry();
    const QRect frame = window->frameGeometry();
    QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                     frame.right() - client.right(), frame.bottom() - client.bottom());
    if (margins.isNull())
        margins = assumedFrame;
    const QRect fitted = fittedGeometry(client, margins, screen->availableGeometry());
    if (fitted.size() != client.size())
        window->resize(fitted.size());
    // A window nobody placed is left to the window manager, which places it on the screen.
    if (window->testAttribute(Qt::WA_Moved) && fitted.topLeft() != client.topLeft())
        window->move(fitted.topLeft() - QPoint(margins.left(), margins.top()));
}

ScreenFittingScrollArea::ScreenFittingScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
}

QSize ScreenFittingScrollArea::sizeHint() const
{
    const QWidget *content = widget();
    return content ? bounded(content->sizeHint().expandedTo(content->minimumSize()))
                   : QScrollArea::sizeHint();
}

QSize ScreenFittingScrollArea::minimumSizeHint() const
{
    const QWidget *content = widget();
    return content ? bounded(content->minimumSizeHint().expandedTo(content->minimumSize()))
                   : QScrollArea::minimumSizeHint();
}

QSize ScreenFittingScrollArea::bounded(QSize size) const
{
    const QScreen *screen = screenOf(this);
    if (!screen)
        return size;
    const QRect available = screen->availableGeometry();
    const int maxWidth =
        available.width() - assumedFrame.left() - assumedFrame.right() - windowChrome;
    const int maxHeight =
        available.height() - assumedFrame.top() - assumedFrame.bottom() - windowChrome;
    // Cut down, the content scrolls and the scroll bar takes room of its own.
    if (size.height() > maxHeight)
        size.rwidth() += verticalScrollBar()->sizeHint().width();
    if (size.width() > maxWidth)
        size.rheight() += horizontalScrollBar()->sizeHint().height();
    return size.boundedTo(QSize(std::max(maxWidth, 1), std::max(maxHeight, 1)));
}

void placePopup(QWidget *popup, const QWidget *anchor)
{
    QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        below.setX(std::clamp(below.x(), room.left(),
                              std::max(room.left(), room.right() - popup->width())));
        if (below.y() + popup->height() > room.bottom())
            below.setY(
                std::max(room.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - popup->height()));
    }
    popup->move(below);
}

} // namespace tarnwick
