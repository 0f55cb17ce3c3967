#include <QApplication>
#include <QCoreApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Each test process gets a home of its own in the build tree, so that no test reads or writes the
// developer's files, and tests that CTest runs side by side never share settings, caches or
// sockets. A child process that a test starts keeps its parent's home. The public sample files are
// found beside the source tree.
QString isolateEnvironment(const char *program)
{
    QString home = qEnvironmentVariable("TARNWICK_TEST_HOME");
    QString made;
    if (home.isEmpty()) {
        const QString name = QFileInfo(QString::fromLocal8Bit(program)).fileName();
        home = QStringLiteral(TARNWICK_TEST_HOMES) + QLatin1Char('/') + name + QLatin1Char('/') +
               QString::number(QCoreApplication::applicationPid());
        QDir(home).removeRecursively();
        made = home;
        qputenv("TARNWICK_TEST_HOME", QFile::encodeName(home));
    }
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/cache")));
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("TARNWICK_SOURCE_DIR", TARNWICK_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("TARNWICK_TESTDATA_DIR"))
        qputenv("TARNWICK_TESTDATA_DIR", TARNWICK_SOURCE_DIR "/../shared/testdata");
    return made;
}

QString s_madeHome;

void removeMadeHome()
{
    if (!s_madeHome.isEmpty())
        QDir(s_madeHome).removeRecursively();
}

/// With TARNWICK_TEST_SCREEN set to "WIDTHxHEIGHT", the offscreen platform shows one screen of
/// that size, so that window placement can be tried on a small screen.
QByteArray offscreenPlatform()
{
    const QByteArray screen = qgetenv("TARNWICK_TEST_SCREEN");
    const QList<QByteArray> sides = screen.split('x');
    bool wide = false;
    bool high = false;
    const int width = sides.size() == 2 ? sides.at(0).toInt(&wide) : 0;
    const int height = sides.size() == 2 ? sides.at(1).toInt(&high) : 0;
    if (!wide || !high || width <= 0 || height <= 0)
        return "offscreen";
    const QString path = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/screen.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return "offscreen";
    file.write(QByteArrayLiteral("{\"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, ") +
               "\"width\": " + QByteArray::number(width) +
               ", \"height\": " + QByteArray::number(height) +
               ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, " + "\"dpr\": 1}]}");
    return "offscreen:configfile=" + QFile::encodeName(path);
}

} // namespace

// Every test starts in the same place: Zurich time, a Swiss German locale, a widget-capable
// application on the offscreen platform (of a given screen size, see above). Tests that need
// another locale or zone set it themselves.
int main(int argc, char *argv[])
{
    s_madeHome = isolateEnvironment(argv[0]);
    // After the settings and caches that write themselves out as the program ends.
    std::atexit(removeMadeHome);
    qputenv("TZ", "Europe/Zurich");
    tzset();
    qputenv("QT_QPA_PLATFORM", offscreenPlatform());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
