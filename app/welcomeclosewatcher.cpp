/*
 * Keeps one flag telling whether the user closed the watched window: a show clears it, a close
 * coming from the window system sets it, and closeByUser sets it itself.
 */
#include "welcomeclosewatcher.h"

#include <QEvent>
#include <QWidget>

namespace tarnwick {

WelcomeCloseWatcher::WelcomeCloseWatcher(QWidget &welcome)
    : m_welcome(welcome)
{
    welcome.installEventFilter(this);
}

void WelcomeCloseWatcher::closeByUser()
{
    // Set before close(), so code run by the close already reads true.
    m_byUser = true;
    m_welcome.close();
}

bool WelcomeCloseWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        m_byUser = false;
    else if (event->type() == QEvent::Close && event->spontaneous())
        m_byUser = true;
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick
