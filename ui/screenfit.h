#pragma once

#include <QObject>

#include <QMargins>
#include <QRect>
#include <QScrollArea>

class QWidget;

namespace tarnwick {

/// The frame \a window gets: its size cut to what fits into \a available (the screen's area
/// without panels) with \a frameMargins around it, then moved, frame and all, into that area.
/// A frame that fits stays where it is.
QRect fittedGeometry(const QRect &window, const QMargins &frameMargins, const QRect &available);

/// Keeps \a window, and the frame the window manager puts around it, on the available area of
/// its screen: at its size and place when they fit, else smaller and moved in. Before the
/// window is first shown its frame is not known yet; a usual title bar is assumed.
void fitOnScreen(QWidget *window);
/// What the window manager puts around \a window, or a usual frame while it has not framed it.
QMargins frameMarginsOf(const QWidget *window);
/// Grows \a window to what its content asks for, at least \a minimum, keeping its top edge,
/// and keeps it on the screen.
void fitToContent(QWidget *window, const QSize &minimum = {});

/// Moves \a window away from the corner of every other shown window of its class, so that a
/// second one never opens right on top of the first: a title bar's height down and to the right
/// as long as the screen has room there, else only to the right.
void keepApartFromItsKind(QWidget *window);

/// Each time \a window shows: the size its content asks for the first time, always cut to its
/// screen, with the frame on the screen and apart from the other windows of its class. For the
/// windows that are no `DocumentWindowController`, which does this itself.
void keepOnScreen(QWidget *window);

/// Keeps every top-level window of the program wholly on its screen and apart from the other
/// windows of its class each time it shows, whatever made it. Installed once on the
/// application.
class WindowPlacer final : public QObject {
public:
    explicit WindowPlacer(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

/// Places \a popup below \a anchor, or above it when the screen has no room below, kept inside
/// the screen's available area.
void placePopup(QWidget *popup, const QWidget *anchor);

/// A scroll area that asks for the size of its content as long as that fits on the screen, so
/// that a form keeps its natural size and scrolls only on a screen too small for it.
class ScreenFittingScrollArea final : public QScrollArea {
    Q_OBJECT

public:
    explicit ScreenFittingScrollArea(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize bounded(QSize size) const;
};

} // namespace tarnwick
