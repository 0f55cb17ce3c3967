#include "preferenceswindow.h"

#include "newpaymentspreferencesviewcontroller.h"
#include "preferencesexportviewcontroller.h"
#include "preferencesgeneralviewcontroller.h"
#include "preferencesupdatesviewcontroller.h"

#include <resources/localizedstrings.h>
#include <ui/screenfit.h>
#include <ui/windowkeys.h>

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

PreferencesViewController::PreferencesViewController(QWidget *parent)
    : QWidget(parent)
    , m_tabBar(new QTabBar(this))
    , m_stack(new QStackedWidget(this))
{
    setWindowTitle(LocalizedStrings::preferencesWindowTitle());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(true);
    layout->addWidget(m_tabBar, 0, Qt::AlignHCenter);
    layout->addWidget(m_stack);
    connect(m_tabBar, &QTabBar::currentChanged, this, &PreferencesViewController::selectPane);
}

void PreferencesViewController::addPane(QWidget *pane, const QString &label)
{
    // A pane not shown must not count for the window's size, or no window could be smaller than
    // the largest pane.
    pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_stack->addWidget(pane);
    const QSignalBlocker blocker(m_tabBar);
    m_tabBar->addTab(label);
    if (m_stack->count() == 1) {
        pane->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_tabBar->setCurrentIndex(0);
    }
}

QWidget *PreferencesViewController::currentPane() const
{
    return m_stack->currentWidget();
}

QWidget *PreferencesViewController::pane(int index) const
{
    return m_stack->widget(index);
}

int PreferencesViewController::paneCount() const
{
    return m_stack->count();
}

QSize PreferencesViewController::fittingSize(const QWidget *pane) const
{
    const QSize paneSize = pane ? pane->sizeHint().expandedTo(pane->minimumSizeHint()) : QSize();
    const QSize tabs = m_tabBar->sizeHint();
    const QMargins margins = layout()->contentsMargins();
    return {std::max(tabs.width(), paneSize.width()) + margins.left() + margins.right(),
            tabs.height() + layout()->spacing() + std::max(paneSize.height(), 0) + margins.top() +
                margins.bottom()};
}

void PreferencesViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first appearance takes the size of the pane shown, before the user switches.
    if (m_isLoaded)
        return;
    m_isLoaded = true;
    resizeWindow(fittingSize(currentPane()), false, currentPane());
    makeRoomForEveryPane();
}

void PreferencesViewController::makeRoomForEveryPane()
{
    QWidget *target = window();
    const QScreen *screen = target->screen();
    if (!screen)
        return;
    QSize largest;
    for (int index = 0; index < m_stack->count(); ++index)
        largest = largest.expandedTo(fittingSize(m_stack->widget(index)));
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameMarginsOf(target);
    // Where the window manager would put a window it places itself is not known before it
    // shows; the program places it instead, in the middle of the screen.
    const QPoint corner = target->testAttribute(Qt::WA_Moved)
                              ? target->geometry().topLeft()
                              : QPoint(available.center().x() - largest.width() / 2,
                                       available.top() + frame.top() +
                                           std::max(0, (available.height() - largest.height() -
                                                        frame.top() - frame.bottom()) /
                                                           2));
    const QPoint roomy = fittedGeometry(QRect(corner, largest), frame, available).topLeft();
    if (target->testAttribute(Qt::WA_Moved) && roomy == corner)
        return;
    // Moved by its frame's corner: the frame's size is the window manager's, and a window it has
    // not framed yet would take an inner corner for the frame's.
    target->move(roomy - QPoint(frame.left(), frame.top()));
}

void PreferencesViewController::selectPane(int index)
{
    QWidget *next = m_stack->widget(index);
    if (!next)
        return;
    for (int i = 0; i < m_stack->count(); ++i) {
        const auto policy = i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_stack->widget(i)->setSizePolicy(policy, policy);
    }
    m_stack->setCurrentWidget(next);
    resizeWindow(fittingSize(next), m_duration.count() > 0, next);
    // A pane may still grow after it is shown (texts laid out late, rows added); it is fitted
    // once more when that has settled.
    const QPointer<QWidget> shown(next);
    QTimer::singleShot(m_refitDelay, this, [this, shown] {
        if (shown && currentPane() == shown)
            fitWindow(shown);
    });
}

void PreferencesViewController::fitWindow(QWidget *pane)
{
    resizeWindow(fittingSize(pane), false, pane);
}

void PreferencesViewController::resizeWindow(const QSize &size, bool animated, QWidget *pane)
{
    QWidget *target = window();
    // The window's minimum size follows the pane shown only once its layout has seen the new
    // size policies; a stale one would keep the window from shrinking.
    if (QLayout *windowLayout = target->layout())
        windowLayout->activate();
    const QRect before = target->geometry();
    // The top-left corner stays where it is; only width and height change, as far as the
    // screen has room for the whole frame.
    const QScreen *screen = target->screen();
    const QRect after = screen ? fittedGeometry(QRect(before.topLeft(), size),
                                                frameMarginsOf(target), screen->availableGeometry())
                               : QRect(before.topLeft(), size);
    if (m_animation)
        m_animation->stop();
    if (!animated || !target->isVisible()) {
        // A resize that ends an animated one shows the panes at once.
        delete m_cover;
        // A window the window manager has not placed yet keeps its place to it: a corner given
        // now would be taken for the inner one and put the title bar above the screen.
        if (target->testAttribute(Qt::WA_Moved))
            target->setGeometry(after);
        else
            target->resize(after.size());
        Q_EMIT paneFitted(pane);
        return;
    }
    if (!m_animation)
        m_animation = new QPropertyAnimation(target, "geometry", this);
    m_animation->disconnect(this);
    m_animation->setDuration(int(m_duration.count()));
    m_animation->setStartValue(before);
    m_animation->setEndValue(after);
    // The panes stay out of sight while the window changes its size, and fade in afterwards.
    // A cover in the window's colour hides them, rather than an effect on the panes: drawn
    // through an effect, a text field's viewport shows as a black box.
    if (!m_cover) {
        m_cover = new QWidget(m_stack);
        m_cover->setObjectName(u"paneCover"_s);
        m_cover->setAutoFillBackground(true);
        m_cover->setBackgroundRole(QPalette::Window);
    }
    delete m_cover->graphicsEffect();
    m_cover->setGeometry(m_stack->rect());
    m_cover->raise();
    m_cover->show();
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] {
        if (m_cover)
            m_cover->setGeometry(m_stack->rect());
    });
    const QPointer<QWidget> shown(pane);
    connect(m_animation, &QPropertyAnimation::finished, this, [this, shown] {
        revealPanes();
        if (shown)
            Q_EMIT paneFitted(shown);
    });
    m_animation->start();
}

void PreferencesViewController::revealPanes()
{
    if (!m_cover)
        return;
    m_cover->setGeometry(m_stack->rect());
    auto *veil = new QGraphicsOpacityEffect;
    m_cover->setGraphicsEffect(veil);
    auto *fade = new QPropertyAnimation(veil, "opacity", veil);
    fade->setDuration(int(m_duration.count()));
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // The cover goes once the panes show.
    connect(fade, &QPropertyAnimation::finished, m_cover, [this, veil] {
        if (!m_cover || m_cover->graphicsEffect() != veil)
            return;
        // The fade belongs to the cover and is still finishing.
        QWidget *cover = m_cover;
        m_cover = nullptr;
        cover->deleteLater();
    });
    fade->start();
}

PreferencesWindowController::PreferencesWindowController(PreferencesServices services,
                                                         QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_services(std::move(services))
    , m_viewController(new PreferencesViewController(this))
{
    setWindowTitle(LocalizedStrings::preferencesTitle());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_viewController);
    m_viewController->addPane(new PreferencesGeneralViewController(m_services),
                              LocalizedStrings::preferencesGeneral());
    m_viewController->addPane(new PreferencesUpdatesViewController(m_services),
                              LocalizedStrings::preferencesUpdates());
    m_viewController->addPane(new PreferencesExportViewController(m_services),
                              LocalizedStrings::preferencesExportTitle());
    m_viewController->addPane(new NewPaymentsPreferencesViewController,
                              LocalizedStrings::preferencesNewPaymentTitle());
    // The localized window title replaces the one the window was made with.
    setWindowTitle(LocalizedStrings::preferencesWindowTitle());
    // Every change is stored at once: Escape only closes.
    WindowKeys::install(this);
}

void showPreferencesWindow(const PreferencesServices &services)
{
    static QPointer<PreferencesWindowController> s_window;
    if (!s_window)
        s_window = new PreferencesWindowController(services);
    s_window->show();
    s_window->raise();
    s_window->activateWindow();
}

} // namespace tarnwick
