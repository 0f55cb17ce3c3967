#include "loadoldnavigationviewcontroller.h"

#include "loadoldprogressviewcontroller.h"

#include "loadoldbackbutton.h"
#include "loadoldbaseviewcontroller.h"

#include <resources/localizedstrings.h>

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QSet>
#include <QVBoxLayout>

namespace tarnwick {

LoadOldNavigationViewController::LoadOldNavigationViewController(QWidget *parent)
    : NavigationViewController(parent)
    , m_backButton(new LoadOldBackButton(this))
    , m_opacity(new QGraphicsOpacityEffect(m_backButton))
    , m_cancelButton(
          new QPushButton(LocalizedStrings::lookup(QStringLiteral("general.button.cancel")), this))
{
    m_opacity->setOpacity(1.0);
    m_backButton->setGraphicsEffect(m_opacity);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(11, 0, 11, 11);
    bar->addWidget(m_backButton);
    bar->addStretch();
    // The way out without taking anything over; the welcome window comes back.
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    bar->addWidget(m_cancelButton);
    if (auto *frame = qobject_cast<QVBoxLayout *>(layout()))
        frame->addLayout(bar);
    connect(m_backButton, &QPushButton::clicked, this, [this] { backAction(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { window()->close(); });
    // A single screen has nowhere to go back to.
    m_backButton->hide();
}

void LoadOldNavigationViewController::backAction()
{
    // While an import runs there is nothing to go back to: its screen comes when it ends.
    if (qobject_cast<LoadOldProgressViewController *>(currentController()))
        return;
    if (auto *screen = qobject_cast<LoadOldBaseViewController *>(currentController())) {
        if (!screen->shouldGoBack())
            return;
    }
    NavigationViewController::backAction();
}

void LoadOldNavigationViewController::willShowController(bool animated)
{
    setBackButtonAlpha(0.0, animated);
    fixKeyViewLoop();
}

void LoadOldNavigationViewController::didShowController(bool animated)
{
    if (controllers().size() < 2 ||
        qobject_cast<LoadOldProgressViewController *>(currentController())) {
        m_backButton->hide();
        return;
    }
    m_backButton->show();
    setBackButtonAlpha(1.0, animated);
    fixKeyViewLoop();
}

void LoadOldNavigationViewController::didFinishTransition()
{
    if (controllers().size() <= 1)
        m_backButton->hide();
}

void LoadOldNavigationViewController::setBackButtonAlpha(qreal alpha, bool animated)
{
    m_backButtonAlpha = alpha;
    if (m_fade)
        m_fade->stop();
    if (!animated) {
        m_opacity->setOpacity(alpha);
        return;
    }
    auto *fade = new QPropertyAnimation(m_opacity, "opacity", this);
    fade->setDuration(qMax(transitionDuration(), 1));
    fade->setEndValue(alpha);
    m_fade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void LoadOldNavigationViewController::fixKeyViewLoop()
{
    // The screen's controls in their tab order, the back button after the last of them. A
    // chain that comes back to itself without the back button ends at the first control met
    // twice.
    QWidget *screen = currentController();
    if (!screen)
        return;
    QWidget *last = nullptr;
    QSet<QWidget *> seen;
    for (QWidget *next = screen->nextInFocusChain(); next && !seen.contains(next);
         next = next->nextInFocusChain()) {
        seen.insert(next);
        if (next == m_backButton || !screen->isAncestorOf(next))
            continue;
        if (next->focusPolicy() & Qt::TabFocus)
            last = next;
    }
    if (last)
        QWidget::setTabOrder(last, m_backButton);
}

} // namespace tarnwick
