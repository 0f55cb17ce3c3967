#include "screenfit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace tarnwick {

namespace {

// What a window manager usually puts around a window, for a window not yet framed.
constexpr QMargins assumedFrame(2, 32, 2, 2);
// Room kept for the window's own margins and menu bar around a scroll area.
constexpr int windowChrome = 64;
// The height a scroll area of a form shrinks to at least.
constexpr int minimumRows = 200;
// How far a window moves away from another of its kind: about a title bar.
constexpr int cascadeStep = 28;
// Corners closer than this count as the same spot.
constexpr int sameSpot = 8;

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

QMargins frameMarginsOf(const QWidget *window)
{
    const QRect client = window->geometry();
    const QRect frame = window->frameGeometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    return margins.isNull() ? assumedFrame : margins;
}

void fitOnScreen(QWidget *window)
{
    if (!window)
        return;
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect client = window->geometry();
    const QRect fitted =
        fittedGeometry(client, frameMarginsOf(window), screen->availableGeometry());
    if (fitted == client)
        return;
    // A window nobody placed is left where the window manager puts it, on the screen.
    if (!window->testAttribute(Qt::WA_Moved)) {
        window->resize(fitted.size());
        return;
    }
    // The inner frame, as `geometry()` reads it: a frame corner given to `move()` is taken for
    // the inner corner as long as the window manager has not framed the window yet, which puts
    // the title bar above the screen.
    window->setGeometry(fitted);
}

void fitToContent(QWidget *window, const QSize &minimum)
{
    if (!window)
        return;
    // A layout keeps the sizes its parts asked for until they say they changed, and a scroll
    // area never says so when its content grows: every part is asked anew.
    const QList<QWidget *> parts = window->findChildren<QWidget *>();
    for (QWidget *part : parts) {
        if (QLayout *layout = part->layout())
            layout->invalidate();
        if (part->layout() || qobject_cast<ScreenFittingScrollArea *>(part))
            part->updateGeometry();
    }
    const QRect before = window->geometry();
    const QSize wanted = window->sizeHint().expandedTo(minimum).expandedTo(window->minimumSize());
    if (wanted.height() > before.height() || wanted.width() > before.width()) {
        // The top edge stays where it was; the window grows downwards and then onto the screen.
        window->resize(wanted.expandedTo(before.size()));
    }
    fitOnScreen(window);
}

ScreenFittingScrollArea::ScreenFittingScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The form in it takes the focus; the area scrolls to the field that has it.
    setFocusPolicy(Qt::NoFocus);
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
    if (!content)
        return QScrollArea::minimumSizeHint();
    QSize size = bounded(content->minimumSizeHint().expandedTo(content->minimumSize()));
    // However tall the content, the area may shrink to a few rows and scroll: a window that
    // holds it then fits a small screen with whatever stands beside it.
    size.setHeight(std::min(size.height(), minimumRows));
    return size;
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

void keepApartFromItsKind(QWidget *window)
{
    const QScreen *screen = window ? screenOf(window) : nullptr;
    if (!screen)
        return;
    QList<QPoint> corners;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && !other->isMinimized() &&
            other->metaObject() == window->metaObject())
            corners.append(other->geometry().topLeft());
    }
    if (corners.isEmpty())
        return;
    const QRect room = screen->availableGeometry();
    const QMargins margins = frameMarginsOf(window);
    QRect placed = window->geometry();
    // A window nobody placed has no corner yet: it starts from the first of its kind.
    if (!window->testAttribute(Qt::WA_Moved))
        placed.moveTopLeft(corners.first());
    const auto taken = [&corners](const QPoint &corner) {
        return std::ranges::any_of(corners, [corner](const QPoint &other) {
            return (other - corner).manhattanLength() < sameSpot;
        });
    };
    if (!taken(placed.topLeft()) && window->testAttribute(Qt::WA_Moved))
        return;
    for (int step = 0; step < 32 && taken(placed.topLeft()); ++step) {
        const auto fits = [&](const QRect &r) { return room.contains(r.marginsAdded(margins)); };
        QRect next = placed.translated(cascadeStep, cascadeStep);
        if (!fits(next))
            next = placed.translated(cascadeStep, 0);
        if (!fits(next))
            next = placed.translated(0, cascadeStep);
        // At the screen's right edge the row starts again at its left.
        if (!fits(next)) {
            next = placed;
            next.moveLeft(room.left() + margins.left() + cascadeStep * (step % 4 + 1));
            next.moveTop(room.top() + margins.top() + cascadeStep * (step % 4 + 1));
        }
        // A window as large as the screen gives up a step of its size to stand apart.
        if (!fits(next)) {
            const QSize smaller =
                (next.size() - QSize(cascadeStep, cascadeStep)).expandedTo(window->minimumSize());
            next.setSize(smaller);
        }
        placed = next;
    }
    window->setGeometry(fittedGeometry(placed, margins, room));
}

namespace {

/// Fits its window on each show; see `keepOnScreen()`.
class ScreenKeeper final : public QObject {
public:
    explicit ScreenKeeper(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && !event->spontaneous()) {
            if (std::exchange(m_shown, true))
                fitOnScreen(m_window);
            else
                fitToContent(m_window);
            keepApartFromItsKind(m_window);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    bool m_shown = false;
};

} // namespace

WindowPlacer::WindowPlacer(QObject *parent)
    : QObject(parent)
{}

bool WindowPlacer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        auto *window = qobject_cast<QWidget *>(watched);
        if (window && window->isWindow()) {
            const Qt::WindowType type = window->windowType();
            if (type == Qt::Window || type == Qt::Dialog) {
                fitOnScreen(window);
                keepApartFromItsKind(window);
                // A window that places itself as it shows (centred, at a kept frame) does so
                // after this: it is looked at once more when that is done.
                QTimer::singleShot(0, window, [window] {
                    if (!window->isVisible())
                        return;
                    fitOnScreen(window);
                    keepApartFromItsKind(window);
                });
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void keepOnScreen(QWidget *window)
{
    if (window)
        new ScreenKeeper(window);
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
