#pragma once

#include <ui/hint.h>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace tarnwick {

class BackgroundColorSettable;
class TextContentViewController;

/// Shows a hint on one control: tints the control's field in the colour of the hint's state, puts
/// the untinted colour back when the hint goes, and shows the hint's text in a popover below the
/// control while the mouse is over it or the keyboard focus is in it, so that a user who works
/// with the keyboard reads it where they look. Owned by the control; it refers back to it weakly.
class ViewErrorDisplayer {
public:
    ViewErrorDisplayer(QWidget *view, BackgroundColorSettable *settable);
    ~ViewErrorDisplayer();
    ViewErrorDisplayer(const ViewErrorDisplayer &) = delete;
    ViewErrorDisplayer &operator=(const ViewErrorDisplayer &) = delete;

    QWidget *view() const { return m_view; }
    const std::optional<QColor> &prevColor() const { return m_prevColor; }
    const std::optional<Hint> &hint() const { return m_hint; }
    /// Replaces the hint: restores the colour of an earlier hint, tints for a new one, and closes
    /// the popover when the hint is cleared.
    void setHint(std::optional<Hint> hint);

    /// From then on the control's enter and leave events show and hide the popover.
    void addTrackingArea();
    void setBackgroundColor(const QColor &color);
    void restoreBackgroundColor();

    /// The popover last opened for the control, shown or not; null before the first.
    QWidget *popover() const { return m_popover; }
    bool isPopoverShown() const;
    void showHint();
    void hideHint();
    /// Shows \a content in a popover below the control; null when the control is gone or not
    /// shown.
    QWidget *makePopover(std::unique_ptr<TextContentViewController> content);

    void mouseEntered();
    void mouseExited();
    /// The keyboard focus went to \a focused (none: out of the program).
    void focusChanged(QWidget *focused);

private:
    bool hasFocus() const;

    QPointer<QWidget> m_view;
    BackgroundColorSettable *m_settable;
    std::optional<QColor> m_prevColor;
    std::optional<Hint> m_hint;
    QPointer<QWidget> m_popover;
    bool m_tracking = false;
    bool m_mouseInside = false;
    bool m_focused = false;
    QMetaObject::Connection m_focusConnection;
};

} // namespace tarnwick
