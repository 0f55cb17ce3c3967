#include "applicationquit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace tarnwick {

namespace {

bool quitting = false;

// The quit request reaches the application object before the windows are asked to close; the
// flag lasts for that round of close requests only, so that a refused quit leaves the windows
// asking the user again afterwards.
class QuitWatcher final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && !quitting) {
            quitting = true;
            QMetaObject::invokeMethod(
                this, [] { quitting = false; }, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

void watchApplicationQuit()
{
    static QPointer<QuitWatcher> watcher;
    QCoreApplication *application = QCoreApplication::instance();
    if (watcher || !application)
        return;
    watcher = new QuitWatcher(application);
    application->installEventFilter(watcher);
}

bool isApplicationQuitting()
{
    return quitting;
}

} // namespace tarnwick
