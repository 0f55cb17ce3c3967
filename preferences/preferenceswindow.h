#pragma once

#include "preferencesservices.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

class QPropertyAnimation;
class QStackedWidget;
class QTabBar;

namespace tarnwick {

/// The tabs of the preferences window. Each switch resizes the window to the pane it shows,
/// keeping the window's top-left corner in place, and fits the pane once more a moment later
/// so that a pane whose content grew meanwhile ends at its full size. The window opens where
/// the largest pane fits too, so that no switch has to move it.
class PreferencesViewController final : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesViewController(QWidget *parent = nullptr);

    /// Adds \a pane as the last tab, titled \a label; the view takes it over.
    void addPane(QWidget *pane, const QString &label);
    QTabBar *tabBar() const { return m_tabBar; }
    QWidget *currentPane() const;
    QWidget *pane(int index) const;
    int paneCount() const;

    /// The size the window takes around \a pane (its content, without the window frame).
    QSize fittingSize(const QWidget *pane) const;

    /// How long the window takes to change its size, and when the pane is fitted once more.
    void setAnimationDuration(std::chrono::milliseconds duration) { m_duration = duration; }
    void setRefitDelay(std::chrono::milliseconds delay) { m_refitDelay = delay; }

Q_SIGNALS:
    /// The window has been fitted to the pane shown, once the switch's resize has ended and
    /// again after the refit delay.
    void paneFitted(QWidget *pane);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void selectPane(int index);
    void fitWindow(QWidget *pane);
    void resizeWindow(const QSize &size, bool animated, QWidget *pane);
    void revealPanes();
    /// Moves the window, as it first shows, to where its largest pane would fit on the screen.
    void makeRoomForEveryPane();

    QTabBar *m_tabBar = nullptr;
    QStackedWidget *m_stack = nullptr;
    QPropertyAnimation *m_animation = nullptr;
    /// Hides the panes while the window changes its size; there only then.
    QPointer<QWidget> m_cover;
    bool m_isLoaded = false;
    std::chrono::milliseconds m_duration = std::chrono::milliseconds(1000);
    std::chrono::milliseconds m_refitDelay = std::chrono::milliseconds(2000);
};

/// The preferences window: general, data updates, export and new payments, each a pane of its
/// own. Every change is stored at once, so the window has no OK or Cancel.
class PreferencesWindowController final : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesWindowController(PreferencesServices services, QWidget *parent = nullptr);

    PreferencesViewController *viewController() const { return m_viewController; }
    const PreferencesServices &services() const { return m_services; }

private:
    PreferencesServices m_services;
    PreferencesViewController *m_viewController = nullptr;
};

/// Shows the program's one preferences window, made with \a services the first time.
void showPreferencesWindow(const PreferencesServices &services);

} // namespace tarnwick
