/*
 * Keeps a stack of widgets as steps in one content area and shows one of them at a time, swapping
 * at once or with a fade out and a fade in. Push, pop and replace change the stack first and then
 * go through transition, which ends in endTransition; setRootController swaps directly. While
 * m_isTransitioning is set, further changes are refused. A step taken off the stack remains a
 * child of the content view until releaseRemovedControllers finds it neither stacked nor shown.
 */
#include "navigationviewcontroller.h"

#include <QDebug>
#include <QMetaMethod>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The link from a controller to its frame lives in a child object of the controller, so that
// it neither owns the frame nor outlives the controller.
const QString linkName = u"tarnwick_navigationLink"_s;

// Found again by its object name. The class has no Q_OBJECT macro, so lookups use dynamic_cast,
// and the QPointer turns null when the frame is destroyed before the controller.
class NavigationLink final : public QObject {
public:
    NavigationLink(QWidget *controller, NavigationViewController *navigation)
        : QObject(controller)
        , m_navigation(navigation)
    {
        setObjectName(linkName);
    }

    QPointer<NavigationViewController> m_navigation;
};

void announceLoadingFinished(QWidget *controller)
{
    // Looked up by signature at run time, so a controller needs no common base class; the method
    // has to be a slot or invokable. An index of -1 means the controller does not have it.
    const int index =
        controller->metaObject()->indexOfMethod("navigationLoadingAnimationFinished()");
    if (index >= 0)
        controller->metaObject()->method(index).invoke(controller, Qt::DirectConnection);
}

} // namespace

NavigationViewController::NavigationViewController(QWidget *parent)
    : QWidget(parent)
    , m_contentView(new QWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_contentView);
    auto *contentLayout = new QVBoxLayout(m_contentView);
    contentLayout->setContentsMargins(0, 0, 0, 0);
}

NavigationViewController::~NavigationViewController() = default;

// Controllers deleted elsewhere leave null entries in the stack, which are left out here, so the
// list can be shorter than m_controllers.
QList<QWidget *> NavigationViewController::controllers() const
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &controller : m_controllers) {
        if (controller)
            list.append(controller);
    }
    return list;
}

QWidget *NavigationViewController::topController() const
{
    // Null for an empty stack, and also when the top controller has been deleted.
    return m_controllers.isEmpty() ? nullptr : m_controllers.last().data();
}

NavigationViewController *NavigationViewController::navigationController(const QWidget *controller)
{
    if (!controller)
        return nullptr;
    // Searches direct children only, so that the link of a step nested deeper inside the
    // controller is not mistaken for its own.
    auto *link = dynamic_cast<NavigationLink *>(
        controller->findChild<QObject *>(linkName, Qt::FindDirectChildrenOnly));
    return link ? link->m_navigation.data() : nullptr;
}

// A refused request is dropped, not queued, and its completion does not run.
bool NavigationViewController::refuseWhileTransitioning() const
{
    if (!m_isTransitioning)
        return false;
    qWarning().noquote()
        << u"Cannot display controller because it's on transition state right now"_s;
    return true;
}

void NavigationViewController::link(QWidget *controller)
{
    // Keeps one link per controller: a second one with the same name would make the lookup
    // ambiguous.
    if (auto *existing = dynamic_cast<NavigationLink *>(
            controller->findChild<QObject *>(linkName, Qt::FindDirectChildrenOnly))) {
        existing->m_navigation = this;
        return;
    }
    new NavigationLink(controller, this);
}

void NavigationViewController::push(std::unique_ptr<QWidget> controller, WindowResize resize,
                                    Animation animation, Completion completion)
{
    // On refusal the unique_ptr still owns the controller and deletes it on return.
    if (!controller || refuseWhileTransitioning())
        return;
    // From here the content view owns the widget as its Qt parent.
    QWidget *pushed = controller.release();
    pushed->setParent(m_contentView);
    // An explicit hide keeps the layout of a visible parent from showing the step before its turn.
    pushed->hide();
    m_controllers.append(pushed);
    link(pushed);
    transition(pushed, resize, animation, std::move(completion));
}

void NavigationViewController::popController(WindowResize resize, Animation animation,
                                             Completion completion)
{
    if (refuseWhileTransitioning() || m_controllers.isEmpty())
        return;
    // From A, B this leaves A and moves to it. From A alone the stack becomes empty, no transition
    // starts and the completion is not called.
    m_controllers.removeLast();
    // The popped controller stays on screen until a transition replaces it.
    if (QWidget *top = topController())
        transition(top, resize, animation, std::move(completion));
}

void NavigationViewController::replaceTopController(std::unique_ptr<QWidget> controller,
                                                    WindowResize resize, Animation animation,
                                                    Completion completion)
{
    if (!controller || refuseWhileTransitioning() || m_controllers.isEmpty())
        return;
    // The old top leaves the stack but is still m_currentController, so it can fade out before it
    // is released: A, B replaced with C gives A, C.
    m_controllers.removeLast();
    QWidget *replacement = controller.release();
    replacement->setParent(m_contentView);
    replacement->hide();
    m_controllers.append(replacement);
    link(replacement);
    transition(replacement, resize, animation, std::move(completion));
}

void NavigationViewController::setRootController(std::unique_ptr<QWidget> controller)
{
    if (!controller || refuseWhileTransitioning())
        return;
    QWidget *root = controller.release();
    root->setParent(m_contentView);
    m_controllers = {root};
    link(root);
    if (m_currentController)
        m_contentView->layout()->removeWidget(m_currentController);
    // Has to change before the release below, which spares the current controller; otherwise the
    // old root would be kept.
    m_currentController = root;
    m_contentView->layout()->addWidget(root);
    root->show();
    releaseRemovedControllers();
}

void NavigationViewController::transition(QWidget *controller, WindowResize resize,
                                          Animation animation, Completion completion)
{
    m_isTransitioning = true;
    // Taken out first so that the step cannot sit in the layout twice.
    m_contentView->layout()->removeWidget(controller);
    m_contentView->layout()->addWidget(controller);
    controller->hide();
    // This path finishes before the call returns, completion included.
    if (animation == Animation::None) {
        willShowController(false);
        finishTransition(controller, resize, false, completion);
        return;
    }
    willShowController(true);
    // The old step fades out, the window takes the new step's size, the new step fades in.
    QPointer<QWidget> shown = controller;
    // On the first push there is no current controller, and fade merely waits before it goes on.
    fade(m_currentController, 1.0, 0.0, [this, shown, resize, completion = std::move(completion)] {
        if (!shown) {
            // The step was deleted by its owner meanwhile: end the transition.
            m_isTransitioning = false;
            Q_EMIT transitionFinished();
            return;
        }
        showController(shown, resize, true);
        fade(shown, 0.0, 1.0, [this, shown, completion] {
            if (shown)
                endTransition(shown, completion);
            else
                m_isTransitioning = false;
        });
    });
}

void NavigationViewController::fade(QWidget *step, qreal from, qreal to, std::function<void()> then)
{
    // Each of the two fades gets half the time, rounded down: 301 gives 150 for each.
    const int duration = m_transitionDuration / 2;
    if (!step || step->isHidden() || duration <= 0) {
        // Even without a fade the step ends in a later turn: the frame is busy in between.
        QTimer::singleShot(duration, this, std::move(then));
        return;
    }
    // The step takes ownership of the effect, and setting it replaces any effect the step had.
    auto *effect = new QGraphicsOpacityEffect(step);
    effect->setOpacity(from);
    step->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(duration);
    animation->setStartValue(from);
    animation->setEndValue(to);
    QPointer<QWidget> faded = step;
    connect(animation, &QPropertyAnimation::finished, this, [faded, then = std::move(then)] {
        // A step that faded out is left at opacity 0. Without removing the effect it would be
        // invisible when a later pop shows it again.
        if (faded)
            faded->setGraphicsEffect(nullptr);
        then();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NavigationViewController::showController(QWidget *controller, WindowResize resize,
                                              bool animated)
{
    // The old step leaves the layout before the sizes are compared, so it no longer counts in the
    // window's fit.
    if (m_currentController && m_currentController != controller) {
        m_currentController->hide();
        m_contentView->layout()->removeWidget(m_currentController);
    }
    m_currentController = controller;
    controller->show();
    // Only animated transitions touch the window, as the frame's users expect: to fit when
    // asked, else only when the new step does not fit. A resize keeps the top edge in place.
    if (animated) {
        const QSize needed = controller->sizeHint();
        // With a content area of 600 by 400 and a hint of 500 by 450 the height is short, so the
        // window adjusts; a hint of 500 by 300 changes it only with ToFit.
        if (resize == WindowResize::ToFit || m_contentView->width() < needed.width() ||
            m_contentView->height() < needed.height())
            window()->adjustSize();
    }
    didShowController(true);
}

void NavigationViewController::finishTransition(QWidget *controller, WindowResize resize,
                                                bool animated, const Completion &completion)
{
    showController(controller, resize, animated);
    endTransition(controller, completion);
}

// The announcement, the hook and the completion run while the flag is still set, so a push from
// them is refused. It is cleared before transitionFinished, whose listeners can start the next
// change.
void NavigationViewController::endTransition(QWidget *controller, const Completion &completion)
{
    announceLoadingFinished(controller);
    didFinishTransition();
    if (completion)
        completion();
    m_isTransitioning = false;
    releaseRemovedControllers();
    Q_EMIT transitionFinished();
}

void NavigationViewController::releaseRemovedControllers()
{
    const QList<QWidget *> kept = controllers();
    const QList<QWidget *> children =
        m_contentView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Any direct child of the content view that is neither stacked nor current is deleted, so
    // other widgets must not be parented there. deleteLater lets a step finish its own handler,
    // such as a click that led here.
    for (QWidget *child : children) {
        if (child != m_currentController && !kept.contains(child))
            child->deleteLater();
    }
}

// A second call during the animation is refused, so a quick double click goes back one step.
void NavigationViewController::backAction()
{
    popController(WindowResize::ToFit, Animation::Animated);
}

void NavigationViewController::willShowController(bool)
{}

void NavigationViewController::didShowController(bool)
{}

void NavigationViewController::didFinishTransition()
{}

} // namespace tarnwick
