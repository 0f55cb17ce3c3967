#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace tarnwick {

/// The frame of the multi-step windows: a stack of step controllers of which exactly one, the
/// current one, is shown in `contentView()`. Moving to another step is a transition; while one
/// runs, every further push, pop or replace is refused. Main thread only.
class NavigationViewController : public QWidget {
    Q_OBJECT
public:
    enum class WindowResize { Keep, ToFit };
    enum class Animation { None, Animated };
    using Completion = std::function<void()>;

    explicit NavigationViewController(QWidget *parent = nullptr);
    ~NavigationViewController() override;

    QWidget *contentView() const { return m_contentView; }
    /// The stack, the top last.
    QList<QWidget *> controllers() const;
    QWidget *topController() const;
    QWidget *currentController() const { return m_currentController; }
    bool isTransitioning() const { return m_isTransitioning; }

    /// How long an animated transition lasts, in milliseconds; even at 0 it ends in a later
    /// turn of the event loop, so that the frame is busy in between.
    int transitionDuration() const { return m_transitionDuration; }
    void setTransitionDuration(int milliseconds) { m_transitionDuration = milliseconds; }

    /// Puts the controller on top and shows it; the completion runs at the end of the
    /// transition. Refused while a transition runs: the controller is then dropped.
    void push(std::unique_ptr<QWidget> controller, WindowResize resize, Animation animation,
              Completion completion = {});
    /// Removes the top controller and shows the one below it, if any.
    void popController(WindowResize resize, Animation animation, Completion completion = {});
    /// Swaps the top controller for the given one and shows it.
    void replaceTopController(std::unique_ptr<QWidget> controller, WindowResize resize,
                              Animation animation, Completion completion = {});
    /// Makes the controller the only one on the stack and shows it at once, as the window's
    /// first step.
    void setRootController(std::unique_ptr<QWidget> controller);

    /// The frame that shows or showed the controller; the link is kept after a pop.
    static NavigationViewController *navigationController(const QWidget *controller);

    /// The back button's action: pops the top controller.
    virtual void backAction();

Q_SIGNALS:
    /// Sent at the very end of every transition, after its completion.
    void transitionFinished();

protected:
    /// The transition starts; the old controller is still shown.
    virtual void willShowController(bool animated);
    /// The new controller's view is in place.
    virtual void didShowController(bool animated);
    /// The transition is over; its completion has not yet run.
    virtual void didFinishTransition();

private:
    bool refuseWhileTransitioning() const;
    void link(QWidget *controller);
    void transition(QWidget *controller, WindowResize resize, Animation animation,
                    Completion completion);
    void finishTransition(QWidget *controller, WindowResize resize, bool animated,
                          const Completion &completion);
    /// Fades \a step from one opacity to another, then runs \a then.
    void fade(QWidget *step, qreal from, qreal to, std::function<void()> then);
    void showController(QWidget *controller, WindowResize resize, bool animated);
    void endTransition(QWidget *controller, const Completion &completion);
    void releaseRemovedControllers();

    QWidget *m_contentView;
    QList<QPointer<QWidget>> m_controllers;
    QPointer<QWidget> m_currentController;
    bool m_isTransitioning = false;
    int m_transitionDuration = 150;
};

} // namespace tarnwick
