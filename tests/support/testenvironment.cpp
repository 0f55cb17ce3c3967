#include "testenvironment.h"

#include <QDir>
#include <QFileInfo>

namespace tarnwick::test {

QString testDataFolder()
{
    const QString folder = qEnvironmentVariable("TARNWICK_TESTDATA_DIR");
    return QFileInfo(folder).isDir() ? QDir(folder).canonicalPath() : QString();
}

QString fixturesFolder()
{
    return qEnvironmentVariable("TARNWICK_SOURCE_DIR") + QStringLiteral("/tests/fixtures");
}

} // namespace tarnwick::test
