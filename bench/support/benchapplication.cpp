#include "benchapplication.h"

#include <QByteArray>
#include <QCoreApplication>

namespace tarnwick::bench {

void ensureApplication(const char *programName)
{
    if (QCoreApplication::instance())
        return;
    // The application keeps argc and argv for its whole life.
    static int argc = 1;
    static QByteArray name(programName);
    static char *argv[] = {name.data(), nullptr};
    static QCoreApplication *application = new QCoreApplication(argc, argv);
    Q_UNUSED(application);
}

} // namespace tarnwick::bench
