#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Each test program gets a home of its own in the build tree, so that no test reads or writes the
// developer's files, and the public sample files are found beside the source tree.
void isolateEnvironment(const char *program)
{
    const QString name = QFileInfo(QString::fromLocal8Bit(program)).fileName();
    const QString home = QStringLiteral(TARNWICK_TEST_HOMES) + QLatin1Char('/') + name;
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/cache")));
    qputenv("TARNWICK_SOURCE_DIR", TARNWICK_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("TARNWICK_TESTDATA_DIR"))
        qputenv("TARNWICK_TESTDATA_DIR", TARNWICK_SOURCE_DIR "/../shared/testdata");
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
    isolateEnvironment(argv[0]);
    qputenv("TZ", "Europe/Zurich");
    tzset();
    qputenv("QT_QPA_PLATFORM", offscreenPlatform());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setOrganizationName(QStringLiteral("Brevandor"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
