#pragma once

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QPushButton>

class QLayout;
class QWidget;

#include <QList>

#include <functional>

namespace tarnwick {

/// Delete and Backspace in \a list call \a deleteSelection, before the list sees them. Lives as a
/// child of the list.
void deleteOnKey(QWidget *list, std::function<void()> deleteSelection);

/// The controls Tab should stop at in \a layout, in reading order: a grid row by row, each row
/// from left to right, a box in its order; the controls of a widget without focus of its own
/// (a frame around a field) where the widget stands.
QList<QWidget *> keyViewsOfLayout(const QLayout *layout);

/// Tab goes through \a widgets in the order given, as one run of the window's focus chain;
/// null entries are left out.
void chainTabOrder(const QList<QWidget *> &widgets);

/// Return and Escape in a window that is no dialog, as a dialog has them: Return clicks the
/// button that has the focus, else the default button (the one given, or else the shown push
/// button marked default, as a window of steps marks the button of the step on view); Escape
/// clicks the cancel button, or closes the window when it has none. A key that a control takes for
/// itself (Return in a text box that breaks lines, Escape in a list that a search shows) stays with
/// it; only what reaches the window counts. Lives as a child of the window.
class WindowKeys final : public QObject {
    Q_OBJECT
public:
    /// Gives \a window its keys; \a defaultButton (none: Return does nothing of its own) is
    /// drawn as the default, \a cancelButton (none: Escape closes the window) is what Escape
    /// clicks.
    static WindowKeys *install(QWidget *window, QPushButton *defaultButton = nullptr,
                               QAbstractButton *cancelButton = nullptr);

    QPushButton *defaultButton() const { return m_defaultButton; }
    void setDefaultButton(QPushButton *button);
    QAbstractButton *cancelButton() const { return m_cancelButton; }
    void setCancelButton(QAbstractButton *button) { m_cancelButton = button; }

    /// The keys of \a window, none when it was given none.
    static WindowKeys *of(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowKeys(QWidget *window);

    bool returnPressed();
    void escapePressed();

    QWidget *m_window;
    QPointer<QPushButton> m_defaultButton;
    QPointer<QAbstractButton> m_cancelButton;
};

} // namespace tarnwick
