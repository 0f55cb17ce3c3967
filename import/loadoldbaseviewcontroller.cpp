#include "loadoldbaseviewcontroller.h"

#include <QShowEvent>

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
    window()->QWidget::setWindowTitle(m_windowPrefix + u" \u2013 "_s + m_windowTitle);
}

void LoadOldBaseViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        applyWindowTitle();
}

} // namespace tarnwick
