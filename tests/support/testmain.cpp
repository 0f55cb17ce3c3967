#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>

// Every test starts in the same place: Zurich time, a Swiss German locale, a widget-capable
// application on the offscreen platform. Tests that need another locale or zone set it themselves.
int main(int argc, char *argv[])
{
    qputenv("TZ", "Europe/Zurich");
    tzset();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setOrganizationName(QStringLiteral("Brevandor"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
