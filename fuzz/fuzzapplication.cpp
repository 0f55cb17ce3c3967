#include "fuzzapplication.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace tarnwick::fuzz {

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Whatever a parser might save goes to a scratch home, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

} // namespace tarnwick::fuzz
