// The notification helper: shows the program's notifications while the program is closed.
#include "notificationagent.h"

#include <model/supportfolder.h>

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace tarnwick;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The program's own name: its folder and the name its notifications are shown under.
    QCoreApplication::setApplicationName(programName());
    const std::optional<QString> record = notificationRecordFile();
    if (!record) {
        std::fputs("tarnwick-notifier: the system names no folder for the program's data\n",
                   stderr);
        return 1;
    }
    NotificationAgent agent(*record, QDBusConnection::sessionBus());
    switch (agent.start()) {
    case NotificationAgent::Start::noBus:
        std::fputs("tarnwick-notifier: no session bus to show notifications on\n", stderr);
        return 1;
    case NotificationAgent::Start::alreadyRunning:
        return 0;
    case NotificationAgent::Start::running:
        break;
    }
    return QCoreApplication::exec();
}
