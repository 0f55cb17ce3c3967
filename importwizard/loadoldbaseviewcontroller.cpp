#include "loadoldbaseviewcontroller.h"

#include <QFontMetrics>
#include <QShowEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

LoadOldBaseViewController::LoadOldBaseViewController(QWidget *parent)
    : QWidget(parent)
{}

void LoadOldBaseViewController::setWindowPrefix(const QString &prefix)
{
    m_windowPrefix = prefix;
    applyWindowTitle();
}

void LoadOldBaseViewController::setWindowTitle(const QString &title)
{
    m_windowTitle = title;
    applyWindowTitle();
}

bool LoadOldBaseViewController::shouldGoBack()
{
    return true;
}

void LoadOldBaseViewController::applyWindowTitle()
{
    if (isWindow())
        return;
    // The separator stays even when one of the parts is empty.
    window()->QWidget::setWindowTitle(composedTitle());
    // The window is wide enough for the title bar to show all of the title.
    updateGeometry();
    QWidget *shown = window();
    const int needed = titleBarWidth();
    if (shown->isVisible() && shown->width() < needed)
        shown->resize(needed, shown->height());
}

QString LoadOldBaseViewController::composedTitle() const
{
    return m_windowPrefix + u" \u2013 "_s + m_windowTitle;
}

QSize LoadOldBaseViewController::sizeHint() const
{
    const QSize own = QWidget::sizeHint();
    return {std::max(own.width(), titleBarWidth()), own.height()};
}

int LoadOldBaseViewController::titleBarWidth() const
{
    // Title bars set their text in bold and leave room for the window's icon and buttons.
    constexpr int buttonsWidth = 140;
    QFont bold = font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(composedTitle()) + buttonsWidth;
}

void LoadOldBaseViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        applyWindowTitle();
}

} // namespace tarnwick
